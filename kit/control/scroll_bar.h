#pragma once
// The thin vertical scroll bar that scrolling controls draw at the right edge of their view: its
// thumb, the zone that takes presses, and how a thumb drag maps to a scroll position.

#include <optional>

#include "kit/base/geometry.h"
#include "kit/control/event.h"

namespace ui::scrollbar {

inline constexpr int kWidth = 6;
inline constexpr int kHitWidth = 10;

// The thumb for `content` pixels seen through `view`, scrolled to `pos` of `range`; empty when
// nothing scrolls.
UiRect ThumbRect(const UiRect& view, int content, int range, int pos);
// True when a press at `pt` belongs to the bar of a view that scrolls.
bool InHitZone(const UiRect& view, int range, const UiPoint& pt);
// The position after the thumb was dragged by `dy` pixels from `startPos`.
int DraggedPos(const UiRect& view, int content, int range, int startPos, int dy);

// The bar's mouse handling: a left press on the thumb starts a drag that follows the pointer, a
// press on the track pages (`page` pixels) towards it, a release ends the drag.
class BarInput {
public:
    // The scroll position the event asks for, or nothing when it is not the bar's.
    std::optional<int> Handle(const EventArgs& args, const UiRect& view, int content, int range, int pos, int page);

private:
    bool m_dragging = false;
    int m_startY = 0;
    int m_startPos = 0;
};

}  // namespace ui::scrollbar
