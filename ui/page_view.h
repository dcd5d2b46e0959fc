#pragma once
// Where a page picture stands inside the control that shows it, and the mapping between window
// pixels and page points. Page pictures are rendered at one pixel per point; the control draws
// its background picture centred and shrinks one that does not fit, so a frame over it is
// measured from the picture's drawn corner and divided by the drawn scale. UI thread only.

#include "kit/base/geometry.h"

namespace ui {
class Control;
}

struct PageView {
    ui::UiRect picture;   // the picture as drawn, window pixels; empty when none is shown
    ui::UiSize page;      // the picture's own size: the page in points
    double scale = 0;     // window pixels per point

    bool IsShown() const { return scale > 0; }
    // Page points (top-left origin, y down) to window pixels, and back, rounded to whole units.
    ui::UiRect ToWindow(const ui::UiRect& pageRect) const;
    ui::UiRect ToPage(const ui::UiRect& windowRect) const;
};

// The page picture `view` shows as its background now; not shown when it has none or it cannot
// be read.
PageView MeasurePageView(const ui::Control& view);
