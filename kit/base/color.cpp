/*
 * Parses colour texts into ARGB values. The text is trimmed first: an empty result gives the empty
 * colour, a leading '#' means 6 or 8 hex digits, and anything else is matched without regard to
 * ASCII letter case against a small table of names.
 */
#include "kit/base/color.h"

#include "kit/base/string_util.h"

namespace ui {

namespace {

struct NamedColor {
    std::wstring_view name;
    uint32_t argb;
};

constexpr NamedColor kBasicColors[] = {
    {L"white", 0xFFFFFFFF}, {L"black", 0xFF000000}, {L"blue", 0xFF0000FF},
    {L"red", 0xFFFF0000},   {L"green", 0xFF008000}, {L"gray", 0xFF808080},
    {L"grey", 0xFF808080},  {L"yellow", 0xFFFFFF00}, {L"transparent", 0x00000000},
};

// Returns -1 for any character that is not a hex digit, so ParseBasicColor rejects the whole text.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

bool ParseBasicColor(std::wstring_view text, UiColor& color) {
    const std::wstring t = StringUtil::Trim(text);
    if (t.empty()) {
        color = UiColor();
        return true;
    }
    if (t[0] == L'#') {
        // The length includes the '#', so 7 means RRGGBB and 9 means AARRGGBB.
        if (t.size() != 7 && t.size() != 9) return false;
        uint32_t value = 0;
        for (size_t i = 1; i < t.size(); ++i) {
            const int h = HexValue(t[i]);
            if (h < 0) return false;
            value = (value << 4) | uint32_t(h);
        }
        // Six digits fill only 24 bits, so alpha is forced opaque. For example, "#FF0000" gives
        // 0x00FF0000, which becomes 0xFFFF0000.
        if (t.size() == 7) value |= 0xFF000000u;
        color = UiColor(value);
        return true;
    }
    const std::wstring lower = StringUtil::ToLowerAscii(t);
    for (const NamedColor& named : kBasicColors) {
        if (named.name == lower) {
            color = UiColor(named.argb);
            return true;
        }
    }
    return false;
}

}  // namespace ui
