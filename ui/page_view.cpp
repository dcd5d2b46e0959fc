/*
 * Maps rectangles between page points and window pixels, using the picture's drawn corner and one
 * scale measured from the control.
 */
#include "ui/page_view.h"

#include <cmath>

#include "kit/control/control.h"

namespace {

int Round(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

// Scales, rounds and then offsets; e.g. corner (10,20), scale 0.5, page (100,200,300,400) gives
// (60,120,160,220).
ui::UiRect PageView::ToWindow(const ui::UiRect& pageRect) const {
    if (!IsShown())
        return {};
    return {picture.left + Round(pageRect.left * scale), picture.top + Round(pageRect.top * scale),
            picture.left + Round(pageRect.right * scale), picture.top + Round(pageRect.bottom * scale)};
}

ui::UiRect PageView::ToPage(const ui::UiRect& windowRect) const {
    if (!IsShown())
        return {};
    // The inverse of ToWindow; (60-10)/0.5 gives 100 again.
    return {Round((windowRect.left - picture.left) / scale), Round((windowRect.top - picture.top) / scale),
            Round((windowRect.right - picture.left) / scale), Round((windowRect.bottom - picture.top) / scale)};
}

PageView MeasurePageView(const ui::Control& view) {
    PageView result;
    const ui::UiSize page = view.GetBkImageSize();
    const ui::UiRect picture = view.GetBkImageRect();
    // With no size or no drawn picture, scale stays 0, so IsShown is false and both mappings give
    // an empty rectangle.
    if (page.cx <= 0 || page.cy <= 0 || picture.IsEmpty())
        return result;
    result.picture = picture;
    result.page = page;
    // The kit keeps the proportions when it shrinks a picture; the width tells the scale best.
    result.scale = static_cast<double>(picture.Width()) / page.cx;
    return result;
}
