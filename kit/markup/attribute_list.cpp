/*
 * Splits one attribute text into name and value pairs, in order and keeping duplicates.
 */
#include "kit/markup/attribute_list.h"

namespace ui {

namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

// Parses into a local list, so `attributes` is untouched on failure. Empty or all-blank text gives
// true and an empty list.
bool ParseAttributeList(const std::wstring& text, AttributeList& attributes) {
    AttributeList parsed;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) break;
        const size_t nameStart = i;
        while (i < text.size() && text[i] != L'=' && !IsSpace(text[i])) ++i;
        std::wstring name = text.substr(nameStart, i - nameStart);
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (name.empty() || i == text.size() || text[i] != L'=') return false;
        ++i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size() || (text[i] != L'"' && text[i] != L'\'')) return false;
        const wchar_t quote = text[i++];
        // The value ends at the next matching quote, with no escapes, so a value may hold the
        // other kind of quote.
        const size_t close = text.find(quote, i);
        if (close == std::wstring::npos) return false;
        parsed.emplace_back(std::move(name), text.substr(i, close - i));
        i = close + 1;
    }
    attributes = std::move(parsed);
    return true;
}

}  // namespace ui
