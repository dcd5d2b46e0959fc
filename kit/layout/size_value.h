#pragma once
// How a control's width or height is given: a number of pixels, "auto" (its natural size),
// "stretch" (a share of the room left) or a percentage of its parent's content size.

#include <string_view>

namespace ui {

struct SizeValue {
    enum class Kind { Fixed, Auto, Stretch, Percent };

    Kind kind = Kind::Stretch;
    int pixels = 0;        // Fixed
    double percent = 0.0;  // Percent: 50 means half

    static SizeValue Fixed(int px) { return {Kind::Fixed, px < 0 ? 0 : px, 0.0}; }
    static SizeValue Auto() { return {Kind::Auto, 0, 0.0}; }
    static SizeValue Stretch() { return {Kind::Stretch, 0, 0.0}; }
    static SizeValue Percent(double p) { return {Kind::Percent, 0, p < 0 ? 0.0 : p}; }

    bool IsFixed() const { return kind == Kind::Fixed; }
    bool IsAuto() const { return kind == Kind::Auto; }
    bool IsStretch() const { return kind == Kind::Stretch; }
    bool IsPercent() const { return kind == Kind::Percent; }

    // "auto", "stretch", "120", "50%" (blanks around are allowed). False for anything else,
    // including negative numbers; `value` is unchanged then.
    static bool Parse(std::wstring_view text, SizeValue& value);

    friend bool operator==(const SizeValue&, const SizeValue&) = default;
};

}  // namespace ui
