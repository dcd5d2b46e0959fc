/*
 * Gives deterministic text sizes from character counts alone, with no font data.
 */
#include "kit/render/text_measurer.h"

#include <algorithm>

#include "kit/render/render.h"

namespace ui {

UiSize SimpleTextMeasurer::MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth,
                                       unsigned format) const {
    if (text.empty()) return {};
    const int size = std::max(1, font.size);
    const int lineHeight = size + size / 4;
    const bool wrap = (format & kTextWordBreak) && !(format & kTextSingleLine) && maxWidth > 0;
    const bool singleLine = (format & kTextSingleLine) != 0;
    int widest = 0;
    int lineWidth = 0;
    int lines = 1;
    for (wchar_t c : text) {
        // Carriage returns take no width.
        if (c == L'\r') continue;
        // In single-line mode a line feed is measured as an ordinary narrow character.
        if (c == L'\n' && !singleLine) {
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
            ++lines;
            continue;
        }
        const int w = c < 0x80 ? size / 2 : size;
        // A character wider than `maxWidth` still goes on an empty line, so a line can exceed the
        // width.
        if (wrap && lineWidth > 0 && lineWidth + w > maxWidth) {
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
            ++lines;
        }
        lineWidth += w;
    }
    widest = std::max(widest, lineWidth);
    return {widest, lines * lineHeight};
}

}  // namespace ui
