#pragma once
// A box that scrolls its content: the children are laid out over the content's full size and
// shifted by the scroll position; painting is clipped to the box. Vertical scrolling is on by
// default ("vscrollbar"), horizontal off ("hscrollbar"). The wheel scrolls by "scroll_step" pixels
// a notch; the thin bar at the right edge can be dragged. UI thread only.

#include "kit/control/box.h"
#include "kit/control/scroll_bar.h"

namespace ui {

class ScrollBox : public Box {
public:
    // Without a layout the children stand in a column (VLayout).
    explicit ScrollBox(Window* window = nullptr, std::unique_ptr<Layout> layout = nullptr);

    std::wstring GetType() const override { return L"ScrollBox"; }

    UiSize GetScrollPos() const { return m_scrollPos; }
    // Clamped to the range; moves the children and fires kEventScrollChange when it changes.
    void SetScrollPos(UiSize pos);
    // The largest scroll position (0 where the content fits).
    UiSize GetScrollRange() const;
    // The content's full size as last laid out.
    UiSize GetContentSize() const { return m_contentSize; }
    void ScrollToTop() { SetScrollPos({m_scrollPos.cx, 0}); }
    void ScrollToBottom() { SetScrollPos({m_scrollPos.cx, GetScrollRange().cy}); }
    // Scrolls by wheel notches (120 a notch, positive towards the top); true when it moved.
    bool ScrollByWheel(int delta) override;

    // "vscrollbar", "hscrollbar", "scroll_step", "scrollbar_color", then the box's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
    Control* FindControlAt(const UiPoint& pt) override;
    bool TakesMouseAt(const UiPoint& pt) const override { return InBarZone(pt) || Box::TakesMouseAt(pt); }

protected:
    UiSize ArrangeItems(const UiRect& rect) override;
    void HandleEvent(const EventArgs& args) override;
    void PaintChildren(IRender& render, const UiRect& dirty) override;
    // The room for the content, given the box's rectangle.
    UiRect ViewRect() const { return GetRect(); }
    // Sets the content size the range is computed from (for boxes that place items themselves).
    void SetContentSize(UiSize size) { m_contentSize = size; }
    // Clamps the position to the range after a change of content; true when it moved.
    bool ClampScrollPos();

private:
    UiRect ThumbRect() const;
    bool InBarZone(const UiPoint& pt) const;

    bool m_vScroll = true;
    bool m_hScroll = false;
    int m_scrollStep = 50;
    UiColor m_barColor = UiColor(0x66909399);
    UiSize m_scrollPos;
    UiSize m_contentSize;
    scrollbar::BarInput m_bar;
};

}  // namespace ui
