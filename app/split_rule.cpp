#include "app/split_rule.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "app/text_util.h"
#include "kit/base/string_util.h"

namespace {

// A rule typed with a Chinese input method carries full-width separators.
constexpr wchar_t kFullWidthComma = 0xFF0C;
constexpr wchar_t kFullWidthHyphen = 0xFF0D;
// Longer documents are described by their first and last page.
constexpr int64_t kMaxListedPages = 20;
// Documents after these are only counted.
constexpr int64_t kMaxDescribedDocuments = 200;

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
    groups.push_back({static_cast<int>(last + 1), static_cast<int>(end), false});
    last = end;
    return true;
}

std::wstring DescribePages(int first, int last)
{
    const int64_t count = static_cast<int64_t>(last) - first + 1;
    std::wstring text;
    if (count > kMaxListedPages) {
        return L"第 " + IntToWString(first) + L" 页 至 第 " + IntToWString(last) + L" 页（共 " +
               std::to_wstring(count) + L" 页）";
    }
    for (int64_t page = first; page <= last; ++page) {
        if (page > first)
            text += L" 和 ";
        text += L"第 " + IntToWString(static_cast<int>(page)) + L" 页";
    }
    return text;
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
        if (end > last) {
            groups.push_back({static_cast<int>(last + 1), static_cast<int>(end), true});
            last = end;
        }
    }

    CloseGroupAt(pageCount, pageCount, last, groups);  // the pages after the last closed one
    return groups;
}

int64_t CountDocuments(const SplitGroups& groups)
{
    int64_t count = 0;
    for (const SplitRun& run : groups)
        count += run.eachPage ? static_cast<int64_t>(run.last) - run.first + 1 : 1;
    return count;
}

std::wstring DescribeSplitGroups(const SplitGroups& groups)
{
    std::wstring text;
    ForEachDocument(groups, [&](int64_t number, int first, int last) {
        if (number > kMaxDescribedDocuments)
            return false;
        text += L"文档 #" + std::to_wstring(number) + L"：" + DescribePages(first, last) + L"\n";
        return true;
    });
    const int64_t count = CountDocuments(groups);
    if (count > kMaxDescribedDocuments) {
        text += L"……其余 " + std::to_wstring(count - kMaxDescribedDocuments) + L" 个文档未列出，共 " +
                std::to_wstring(count) + L" 个文档\n";
    }
    return text;
}
