#pragma once
// Layout strategies: a container is a box plus one of these. A layout knows only rectangles and
// the LayoutItem view of the children.
//
// The base layout stacks every child in the content area (the rectangle less the padding), each
// sized by its own rules and aligned by its halign and valign. Float children are placed the same
// way in every layout, at their "pos" rectangle when they have one.

#include <string>
#include <vector>

#include "kit/layout/layout_item.h"

namespace ui {

class Layout {
public:
    virtual ~Layout() = default;

    const UiMargin& GetPadding() const { return m_padding; }
    void SetPadding(const UiMargin& padding) { m_padding = padding; }
    int GetChildMarginX() const { return m_childMarginX; }
    int GetChildMarginY() const { return m_childMarginY; }
    void SetChildMargin(int x, int y) {
        m_childMarginX = x < 0 ? 0 : x;
        m_childMarginY = y < 0 ? 0 : y;
    }
    HorAlign GetChildHorAlign() const { return m_childHorAlign; }
    VerAlign GetChildVerAlign() const { return m_childVerAlign; }
    void SetChildHorAlign(HorAlign align) { m_childHorAlign = align; }
    void SetChildVerAlign(VerAlign align) { m_childVerAlign = align; }

    // "padding", "child_margin", "child_margin_x", "child_margin_y", "child_halign",
    // "child_valign"; derived layouts add their own. False for an unknown name or a bad value.
    virtual bool SetAttribute(const std::wstring& name, const std::wstring& value);

    // Places the items inside `rect`. Returns the size the content needs, padding included
    // (a scroll box scrolls over it).
    virtual UiSize ArrangeChildren(const std::vector<LayoutItem*>& items, const UiRect& rect);
    // The natural size of the content within `available`, padding included.
    virtual UiSize EstimateSize(const std::vector<LayoutItem*>& items, UiSize available);

    // Size of one item in a cell of `available` pixels (margins taken off for stretch), after
    // min and max.
    static UiSize CalcItemSize(LayoutItem& item, UiSize available);
    static int ClampWidth(const LayoutItem& item, int width);
    static int ClampHeight(const LayoutItem& item, int height);
    // The size an item would like within `room`: fixed and percentage sizes as given, "auto" and
    // "stretch" by its own estimate; after min and max.
    static UiSize NaturalItemSize(LayoutItem& item, UiSize room);
    // Puts an item of `size` into `cell` by its alignment and margin.
    static UiRect AlignInCell(const LayoutItem& item, UiSize size, const UiRect& cell);

protected:
    // The visible items that are not float, in order.
    static std::vector<LayoutItem*> FlowItems(const std::vector<LayoutItem*>& items);
    // Places the float items; returns the extent they need (for the scroll range).
    UiSize ArrangeFloatItems(const std::vector<LayoutItem*>& items, const UiRect& rect);

    UiMargin m_padding;
    int m_childMarginX = 0;
    int m_childMarginY = 0;
    HorAlign m_childHorAlign = HorAlign::Left;
    VerAlign m_childVerAlign = VerAlign::Top;
};

// Parses "left"/"center"/"right" (also "hcenter"); false for anything else.
bool ParseHorAlign(const std::wstring& text, HorAlign& align);
// Parses "top"/"center"/"bottom" (also "vcenter"); false for anything else.
bool ParseVerAlign(const std::wstring& text, VerAlign& align);

}  // namespace ui
