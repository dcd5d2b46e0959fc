#include "app/split_rule.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "kit/base/string_util.h"

namespace {

// A rule typed with a Chinese input method carries full-width separators.
constexpr wchar_t kFullWidthComma = 0xFF0C;
constexpr wchar_t kFullWidthHyphen = 0xFF0D;

// Reads a number the way std::stoi does (leading white space, optional sign, decimal digits,
// the rest ignored), without its exceptions: nothing when no digit follows or the value is
// outside int.
std::optional<int64_t> ReadNumber(const std::wstring& text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == L' ' || (text[pos] >= L'\t' && text[pos] <= L'\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) {
        negative = text[pos] == L'-';
        ++pos;
    }
    const size_t digitsStart = pos;
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
        value = value * 10 + (text[pos] - L'0');
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            return std::nullopt;
        ++pos;
    }
    if (pos == digitsStart)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return value;
}

// The parts between commas; a trailing comma adds no part, an empty rule has none.
std::vector<std::wstring> SplitParts(const std::wstring& rule)
{
    std::vector<std::wstring> parts = ui::StringUtil::Split(rule, L',');
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    return parts;
}

// Appends the pages last+1 .. min(end, pageCount) as one group; false when that is empty.
bool CloseGroupAt(int64_t end, int64_t pageCount, int64_t& last, SplitGroups& groups)
{
    end = std::min(end, pageCount);
    if (end <= last)
        return false;
    std::vector<int> group;
    for (int64_t page = last + 1; page <= end; ++page)
        group.push_back(static_cast<int>(page));
    groups.push_back(std::move(group));
    last = end;
    return true;
}

}  // namespace

SplitGroups ParseSplitRule(int pageCount, const std::wstring& rule)
{
    if (pageCount <= 0)
        return {};

    std::wstring normalized = rule;
    std::replace(normalized.begin(), normalized.end(), kFullWidthComma, L',');
    std::replace(normalized.begin(), normalized.end(), kFullWidthHyphen, L'-');

    SplitGroups groups;
    int64_t last = 0;
    for (const std::wstring& part : SplitParts(normalized)) {
        const size_t dash = part.find(L'-');
        if (dash == std::wstring::npos) {
            const std::optional<int64_t> value = ReadNumber(part);
            if (!value)
                return {};
            if (!CloseGroupAt(*value, pageCount, last, groups))
                break;
            continue;
        }

        const std::optional<int64_t> from = ReadNumber(part.substr(0, dash));
        if (!from)
            return {};
        if (dash + 1 == part.size())
            break;
        const std::optional<int64_t> to = ReadNumber(part.substr(dash + 1));
        if (!to)
            return {};
        if (!CloseGroupAt(*from, pageCount, last, groups))
            break;
        // Single pages up to the range's end, never beyond the last page.
        const int64_t end = std::min<int64_t>(*to, pageCount);
        for (int64_t page = *from + 1; page <= end; ++page) {
            groups.push_back({static_cast<int>(page)});
            last = page;
        }
    }

    CloseGroupAt(pageCount, pageCount, last, groups);  // the pages after the last closed one
    return groups;
}
