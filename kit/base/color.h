#pragma once
// ARGB colours. A colour whose value is 0 (fully transparent black) means "no colour": nothing is
// painted for it.

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

struct UiColor {
    uint32_t argb = 0;

    constexpr UiColor() = default;
    constexpr explicit UiColor(uint32_t value) : argb(value) {}
    static constexpr UiColor FromArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        return UiColor((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
    }

    bool IsEmpty() const { return argb == 0; }
    uint8_t Alpha() const { return uint8_t(argb >> 24); }
    uint8_t Red() const { return uint8_t(argb >> 16); }
    uint8_t Green() const { return uint8_t(argb >> 8); }
    uint8_t Blue() const { return uint8_t(argb); }
    friend bool operator==(const UiColor&, const UiColor&) = default;
};

// "#AARRGGBB", "#RRGGBB" (opaque) or one of the basic names ("white", "black", "blue", "red",
// "green", "gray", "yellow", "transparent"). An empty text gives the empty colour. False for
// anything else; `color` is left unchanged then. Names defined in the global definitions are
// looked up by the caller first (see GlobalDefinitions::ParseColor).
bool ParseBasicColor(std::wstring_view text, UiColor& color);

}  // namespace ui
