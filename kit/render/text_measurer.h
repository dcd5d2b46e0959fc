#pragma once
// Measures text for "auto" sizes. The Qt host provides a measurer backed by its fonts; the
// simple measurer below is the default, deterministic for tests. UI thread only.

#include <string>

#include "kit/base/geometry.h"
#include "kit/render/font_info.h"

namespace ui {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The size the text takes in `font`; with kTextWordBreak and `maxWidth` > 0 it wraps at that
    // width. An empty text measures {0, 0}.
    virtual UiSize MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth,
                               unsigned format) const = 0;
};

// Every character below U+0080 is half the font size wide, every other one the full size; a line
// is the font size plus a quarter high. Wrapping breaks between characters.
class SimpleTextMeasurer : public TextMeasurer {
public:
    UiSize MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth,
                       unsigned format) const override;
};

}  // namespace ui
