#pragma once
// The painting interface the host implements (QPainter in the Qt host). Controls paint only
// through it, so the control model never depends on a drawing library. All coordinates are window
// pixels; UI thread only.

#include <string>

#include "kit/base/color.h"
#include "kit/base/geometry.h"
#include "kit/render/font_info.h"

namespace ui {

// Text placement flags for DrawText and TextMeasurer.
enum TextFormat : unsigned {
    kTextLeft = 0,
    kTextCenter = 1 << 0,
    kTextRight = 1 << 1,
    kTextTop = 0,
    kTextVCenter = 1 << 2,
    kTextBottom = 1 << 3,
    kTextSingleLine = 1 << 4,  // no wrapping; line feeds are shown as blanks
    kTextWordBreak = 1 << 5,   // wrap at the width
    kTextEndEllipsis = 1 << 6,
};

// A resource or disk file after path resolution.
struct ResolvedPath {
    bool onDisk = false;  // true: `path` is a file-system path; false: a path inside the resources
    std::string path;     // UTF-8
    bool IsEmpty() const { return path.empty(); }
    friend bool operator==(const ResolvedPath&, const ResolvedPath&) = default;
};

// What DrawImage needs besides the destination.
struct ImageDrawInfo {
    ResolvedPath path;
    UiRect source;        // part of the image; empty: the whole image
    UiMargin corner;      // nine-grid corners kept unscaled
    uint8_t fade = 255;   // opacity
    bool xTiled = false;
    bool yTiled = false;
    int frame = 0;        // frame of an animated image
    double rotation = 0;  // degrees clockwise about the destination's centre
};

struct UiPen {
    UiColor color;
    int width = 1;
    bool dashed = false;
};

class IRender {
public:
    virtual ~IRender() = default;
    // Limits painting to `rect` (with round corners of `radius`) until the matching PopClip.
    virtual void PushClip(const UiRect& rect, int radius) = 0;
    virtual void PopClip() = 0;
    virtual void FillRect(const UiRect& rect, UiColor color, int radius) = 0;
    // The outline just inside `rect`.
    virtual void DrawRect(const UiRect& rect, const UiPen& pen, int radius) = 0;
    virtual void DrawText(const UiRect& rect, const std::wstring& text, UiColor color,
                          const FontInfo& font, unsigned format) = 0;
    virtual void DrawImage(const UiRect& dest, const ImageDrawInfo& image) = 0;
};

}  // namespace ui
