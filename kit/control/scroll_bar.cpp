/*
 * Geometry and mouse handling of the thin vertical bar used by scrolling controls. Callers pass
 * their view, content height, range and position on each call. BarInput keeps only the state of a
 * drag in progress between events.
 */
#include "kit/control/scroll_bar.h"

#include <algorithm>

namespace ui::scrollbar {

namespace {

constexpr int kMinThumb = 20;

}  // namespace

UiRect ThumbRect(const UiRect& view, int content, int range, int pos) {
    if (range <= 0 || content <= 0) return {};
    const int track = view.Height();
    // The thumb's length is the visible share of the track: a 200-pixel track over 800 pixels of
    // content gives 50. It is at least 20 pixels unless the track itself is shorter. The products
    // go through long long so large content cannot overflow int.
    const int thumb = std::clamp(static_cast<int>(static_cast<long long>(track) * track / content), std::min(kMinThumb, track), track);
    // With the 50-pixel thumb, a range of 600 and pos 300, the thumb's top sits 150 * 300 / 600 =
    // 75 pixels down the track.
    const int top = view.top + static_cast<int>(static_cast<long long>(track - thumb) * pos / range);
    return {view.right - kWidth - 2, top, view.right - 2, top + thumb};
}

bool InHitZone(const UiRect& view, int range, const UiPoint& pt) {
    return range > 0 && view.Contains(pt) && pt.x >= view.right - kHitWidth;
}

int DraggedPos(const UiRect& view, int content, int range, int startPos, int dy) {
    const int track = view.Height() - ThumbRect(view, content, range, startPos).Height();
    // When the thumb fills the track there is no room to drag it, so the position stays where it
    // was.
    if (track <= 0) return startPos;
    // Dragging 15 pixels over 150 free pixels with range 600 moves the position by 60. The result
    // is not clamped; the caller's SetScrollPos does that.
    return startPos + static_cast<int>(static_cast<long long>(dy) * range / track);
}

std::optional<int> BarInput::Handle(const EventArgs& args, const UiRect& view, int content, int range, int pos,
                                    int page) {
    switch (args.type) {
        case kEventMouseButtonDown: {
            if (args.button != MouseButton::Left || !InHitZone(view, range, args.mousePos)) return std::nullopt;
            const UiRect thumb = ThumbRect(view, content, range, pos);
            if (args.mousePos.y >= thumb.top && args.mousePos.y < thumb.bottom) {
                m_dragging = true;
                m_startY = args.mousePos.y;
                m_startPos = pos;
                return std::nullopt;
            }
            // A press on the track above the thumb asks for one page up, and below it one page
            // down; the result is unclamped.
            return pos + (args.mousePos.y < thumb.top ? -page : page);
        }
        case kEventMouseMove:
            if (!m_dragging) return std::nullopt;
            // Measured from the press, so rounding errors do not build up over many moves.
            return DraggedPos(view, content, range, m_startPos, args.mousePos.y - m_startY);
        case kEventMouseButtonUp:
            m_dragging = false;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace ui::scrollbar
