/*
 * A box whose children are laid out over a content extent that may be larger than its rectangle,
 * shifted by m_scrollPos. ArrangeItems measures the content, stores m_contentSize, clamps the
 * position and places the children. GetScrollRange, the thumb and the bar's hit zone all use that
 * stored size, so they follow the last layout. SetScrollPos re-arranges at once and fires
 * kEventScrollChange. ClampScrollPos changes the position silently and leaves the event to its
 * caller.
 */
#include "kit/control/scroll_box.h"

#include <algorithm>

#include "kit/base/string_util.h"
#include "kit/control/scroll_bar.h"
#include "kit/layout/linear_layout.h"

namespace ui {

ScrollBox::ScrollBox(Window* window, std::unique_ptr<Layout> layout)
    : Box(window, layout ? std::move(layout) : std::make_unique<VLayout>()) {}

UiSize ScrollBox::GetScrollRange() const {
    const UiRect view = ViewRect();
    // The range is the overflow on each axis, and zero on a disabled axis: content 900 pixels tall
    // in a 300-pixel view gives a vertical range of 600.
    return {m_hScroll ? std::max(0, m_contentSize.cx - view.Width()) : 0,
            m_vScroll ? std::max(0, m_contentSize.cy - view.Height()) : 0};
}

bool ScrollBox::ClampScrollPos() {
    const UiSize range = GetScrollRange();
    const UiSize clamped{std::clamp(m_scrollPos.cx, 0, range.cx), std::clamp(m_scrollPos.cy, 0, range.cy)};
    // Only the stored position changes here; the caller arranges and sends the event.
    if (clamped == m_scrollPos) return false;
    m_scrollPos = clamped;
    return true;
}

void ScrollBox::SetScrollPos(UiSize pos) {
    const UiSize range = GetScrollRange();
    const UiSize clamped{std::clamp(pos.cx, 0, range.cx), std::clamp(pos.cy, 0, range.cy)};
    if (clamped == m_scrollPos) return;
    m_scrollPos = clamped;
    // The children are moved immediately instead of waiting for the next layout pass.
    ArrangeItems(GetRect());
    Invalidate();
    SendEvent(kEventScrollChange, static_cast<size_t>(m_scrollPos.cy), m_scrollPos.cx);
}

bool ScrollBox::ScrollByWheel(int delta) {
    const UiSize before = m_scrollPos;
    // With the default step of 50, one notch (120) moves 50 pixels toward the top, and half a
    // notch (60) moves 25.
    SetScrollPos({m_scrollPos.cx, m_scrollPos.cy - delta * m_scrollStep / 120});
    return before != m_scrollPos;
}

UiSize ScrollBox::ArrangeItems(const UiRect& rect) {
    const UiRect view = ViewRect();
    (void)rect;
    const std::vector<LayoutItem*> items = LayoutItems();
    const UiSize estimate = GetLayout()->EstimateSize(items, {view.Width(), view.Height()});
    // The extent is at least the view; on a disabled axis it is exactly the view, so the children
    // are fitted to it.
    UiSize extent{m_hScroll ? std::max(view.Width(), estimate.cx) : view.Width(),
                  m_vScroll ? std::max(view.Height(), estimate.cy) : view.Height()};
    m_contentSize = extent;
    const bool moved = ClampScrollPos();
    auto arrange = [&]() {
        const UiRect area{view.left - m_scrollPos.cx, view.top - m_scrollPos.cy,
                          view.left - m_scrollPos.cx + extent.cx, view.top - m_scrollPos.cy + extent.cy};
        // The layout area starts at the view's corner minus the scroll position, so scrolled-away
        // children land above or left of the box.
        return GetLayout()->ArrangeChildren(items, area);
    };
    UiSize needed = arrange();
    // The estimate may fall short (wrapped text, tiles): lay out again over what was needed.
    const UiSize grown{m_hScroll ? std::max(extent.cx, needed.cx) : extent.cx,
                       m_vScroll ? std::max(extent.cy, needed.cy) : extent.cy};
    // For example: a view 300 pixels tall, an estimate of 500, and a first pass that needs 620
    // give a second pass over 620.
    if (grown != extent) {
        extent = grown;
        m_contentSize = extent;
        needed = arrange();
    }
    // Sent after the layout, and only when new content left the old position out of range.
    if (moved) SendEvent(kEventScrollChange, static_cast<size_t>(m_scrollPos.cy), m_scrollPos.cx);
    return m_contentSize;
}

bool ScrollBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"vscrollbar" || name == L"hscrollbar") {
        bool on = false;
        if (!StringUtil::ParseBool(value, on)) return false;
        (name == L"vscrollbar" ? m_vScroll : m_hScroll) = on;
        // Turning an axis on or off changes the extent and the range, so a full relayout follows.
        Relayout();
        return true;
    }
    if (name == L"scroll_step") {
        int step = 0;
        if (!StringUtil::ParseInt(value, step) || step <= 0) return false;
        m_scrollStep = step;
        return true;
    }
    if (name == L"scrollbar_color") return ParseColor(value, m_barColor);
    return Box::SetAttribute(name, value);
}

UiRect ScrollBox::ThumbRect() const {
    return scrollbar::ThumbRect(ViewRect(), m_contentSize.cy, GetScrollRange().cy, m_scrollPos.cy);
}

bool ScrollBox::InBarZone(const UiPoint& pt) const {
    return scrollbar::InHitZone(ViewRect(), GetScrollRange().cy, pt);
}

Control* ScrollBox::FindControlAt(const UiPoint& pt) {
    // Presses in the bar zone go to the box itself rather than to children under it, so that
    // HandleEvent receives them.
    if (IsVisible() && InBarZone(pt)) return this;
    return Box::FindControlAt(pt);
}

void ScrollBox::HandleEvent(const EventArgs& args) {
    const std::optional<int> pos =
        m_bar.Handle(args, ViewRect(), m_contentSize.cy, GetScrollRange().cy, m_scrollPos.cy, ViewRect().Height());
    if (pos) SetScrollPos({m_scrollPos.cx, *pos});
}

void ScrollBox::PaintChildren(IRender& render, const UiRect& dirty) {
    render.PushClip(GetRect(), GetBorderRound());
    Box::PaintChildren(render, dirty);
    render.PopClip();
    // The thumb is drawn after the clip is removed, so it lies on top of the children.
    const UiRect thumb = ThumbRect();
    if (!thumb.IsEmpty() && !m_barColor.IsEmpty()) render.FillRect(thumb, m_barColor, scrollbar::kWidth / 2);
}

}  // namespace ui
