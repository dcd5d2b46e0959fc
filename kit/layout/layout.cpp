/*
 * Implements the base layout, which places every flow child in the same content area (the rect
 * less the padding), so the children overlap. It also holds the static sizing helpers. Arranging
 * sizes each child with CalcItemSize, which resolves the width first and then the height against
 * that width, clamps both to min and max, and places the child with AlignInCell. EstimateSize
 * takes the largest child plus margins and padding without placing anything. Float children are
 * placed after the flow children, at their pos or aligned in the content area, and can only widen
 * the extent that ArrangeChildren reports.
 */
#include "kit/layout/layout.h"

#include <algorithm>

#include "kit/base/string_util.h"

namespace ui {

namespace {

// One length by its rule: "auto" asks `natural` (measuring may be costly, so only then).
template <typename Natural>
int SpecLength(const SizeValue& spec, int available, int room, Natural natural) {
    // A percentage is of `available` (the whole cell, margins included), while stretch gets the
    // room after margins: in a 200 px cell with 10 px margins on each side, 50% is 100 and stretch
    // is 180.
    switch (spec.kind) {
        case SizeValue::Kind::Fixed: return spec.pixels;
        case SizeValue::Kind::Percent: return static_cast<int>(available * spec.percent / 100.0);
        case SizeValue::Kind::Stretch: return room;
        case SizeValue::Kind::Auto: return natural();
    }
    // Reached only for a value outside the listed kinds.
    return 0;
}

}  // namespace

bool ParseHorAlign(const std::wstring& text, HorAlign& align) {
    // Blanks and ASCII case are ignored, so " Center " parses; on failure `align` keeps its old
    // value.
    const std::wstring t = StringUtil::ToLowerAscii(StringUtil::Trim(text));
    if (t == L"left") align = HorAlign::Left;
    else if (t == L"center" || t == L"hcenter") align = HorAlign::Center;
    else if (t == L"right") align = HorAlign::Right;
    else return false;
    return true;
}

bool ParseVerAlign(const std::wstring& text, VerAlign& align) {
    const std::wstring t = StringUtil::ToLowerAscii(StringUtil::Trim(text));
    if (t == L"top") align = VerAlign::Top;
    else if (t == L"center" || t == L"vcenter") align = VerAlign::Center;
    else if (t == L"bottom") align = VerAlign::Bottom;
    else return false;
    return true;
}

bool Layout::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"padding") {
        UiMargin m;
        if (!StringUtil::ParseMargin(value, m)) return false;
        m_padding = m;
        return true;
    }
    // child_margin sets both axes and the _x or _y form sets one; a negative or non-integer value
    // is rejected and nothing changes.
    if (name == L"child_margin" || name == L"child_margin_x" || name == L"child_margin_y") {
        int v = 0;
        if (!StringUtil::ParseInt(value, v) || v < 0) return false;
        if (name != L"child_margin_y") m_childMarginX = v;
        if (name != L"child_margin_x") m_childMarginY = v;
        return true;
    }
    if (name == L"child_halign") return ParseHorAlign(value, m_childHorAlign);
    if (name == L"child_valign") return ParseVerAlign(value, m_childVerAlign);
    return false;
}

int Layout::ClampWidth(const LayoutItem& item, int width) {
    // A negative minimum counts as 0 and a maximum below the minimum is raised to it, so
    // std::clamp always gets lo <= hi: with min 50 and max 30, every width becomes 50.
    const int lo = std::max(0, item.GetMinSize().cx);
    const int hi = std::max(lo, item.GetMaxSize().cx);
    return std::clamp(width, lo, hi);
}

int Layout::ClampHeight(const LayoutItem& item, int height) {
    const int lo = std::max(0, item.GetMinSize().cy);
    const int hi = std::max(lo, item.GetMaxSize().cy);
    return std::clamp(height, lo, hi);
}

UiSize Layout::CalcItemSize(LayoutItem& item, UiSize available) {
    const UiMargin margin = item.GetMargin();
    // The room is the cell less the item's margin and is never negative; stretch and the auto
    // estimate use it.
    const int roomW = std::max(0, available.cx - margin.Horizontal());
    const int roomH = std::max(0, available.cy - margin.Vertical());
    // The auto width is estimated in the full room; the clamped width, not the raw estimate, is
    // what the height estimate receives.
    const int w = ClampWidth(item, SpecLength(item.GetWidthSpec(), available.cx, roomW,
                                              [&] { return item.EstimateSize({roomW, roomH}).cx; }));
    // The width is known now: text that wraps needs it for its height.
    const int h = ClampHeight(item, SpecLength(item.GetHeightSpec(), available.cy, roomH,
                                               [&] { return item.EstimateSize({w, roomH}).cy; }));
    return {w, h};
}

UiRect Layout::AlignInCell(const LayoutItem& item, UiSize size, const UiRect& cell) {
    const UiMargin m = item.GetMargin();
    int x = cell.left + m.left;
    switch (item.GetHorAlign()) {
        case HorAlign::Left: break;
        // Centring is within the cell less the margins: a cell from 0 to 100 with 10 px margins
        // and width 40 gives x = 10 + (80 - 40) / 2 = 30.
        case HorAlign::Center: x = cell.left + m.left + (cell.Width() - m.Horizontal() - size.cx) / 2; break;
        case HorAlign::Right: x = cell.right - m.right - size.cx; break;
    }
    int y = cell.top + m.top;
    switch (item.GetVerAlign()) {
        case VerAlign::Top: break;
        case VerAlign::Center: y = cell.top + m.top + (cell.Height() - m.Vertical() - size.cy) / 2; break;
        // Right and Bottom measure from the far edge less its margin, so an item larger than the
        // cell starts before the near margin.
        case VerAlign::Bottom: y = cell.bottom - m.bottom - size.cy; break;
    }
    return {x, y, x + size.cx, y + size.cy};
}

std::vector<LayoutItem*> Layout::FlowItems(const std::vector<LayoutItem*>& items) {
    std::vector<LayoutItem*> flow;
    for (LayoutItem* item : items) {
        // Hidden items take no room, and floats are placed separately by ArrangeFloatItems.
        if (!item->IsFloat() && item->IsLayoutVisible()) flow.push_back(item);
    }
    return flow;
}

UiSize Layout::ArrangeFloatItems(const std::vector<LayoutItem*>& items, const UiRect& rect) {
    const UiRect content = rect.Deflate(m_padding);
    UiSize needed;
    for (LayoutItem* item : items) {
        if (!item->IsFloat() || !item->IsLayoutVisible()) continue;
        UiRect placed;
        if (const std::optional<UiRect> pos = item->GetFloatPos()) {
            // A pos rectangle is relative to the rect's top-left corner without padding, and is
            // used as given, with no min, max or margin applied.
            placed = pos->Offset(rect.left, rect.top);
        } else {
            placed = AlignInCell(*item, CalcItemSize(*item, {content.Width(), content.Height()}), content);
        }
        item->SetPos(placed);
        // The extent counts from the rect's origin, so it already includes the padding and any
        // float offset; a float lying above or left of the origin adds nothing.
        needed.cx = std::max(needed.cx, placed.right - rect.left);
        needed.cy = std::max(needed.cy, placed.bottom - rect.top);
    }
    return needed;
}

UiSize Layout::ArrangeChildren(const std::vector<LayoutItem*>& items, const UiRect& rect) {
    const UiRect content = rect.Deflate(m_padding);
    UiSize needed;
    for (LayoutItem* item : FlowItems(items)) {
        const UiSize size = CalcItemSize(*item, {content.Width(), content.Height()});
        const UiRect placed = AlignInCell(*item, size, content);
        item->SetPos(placed);
        const UiMargin m = item->GetMargin();
        // The needed size is the largest child plus its margins, since the children share one cell
        // instead of adding up.
        needed.cx = std::max(needed.cx, size.cx + m.Horizontal());
        needed.cy = std::max(needed.cy, size.cy + m.Vertical());
    }
    needed.cx += m_padding.Horizontal();
    needed.cy += m_padding.Vertical();
    // The extent is the larger of the flow and float extents on each axis.
    const UiSize floats = ArrangeFloatItems(items, rect);
    return {std::max(needed.cx, floats.cx), std::max(needed.cy, floats.cy)};
}

UiSize Layout::NaturalItemSize(LayoutItem& item, UiSize room) {
    const SizeValue ws = item.GetWidthSpec();
    const SizeValue hs = item.GetHeightSpec();
    UiSize natural;
    // The item's estimate is asked for at most once, and only when an axis is neither fixed nor a
    // percentage; stretch counts as that estimate here, not the whole room as in CalcItemSize.
    if (!ws.IsFixed() && !ws.IsPercent()) natural = item.EstimateSize(room);
    else if (!hs.IsFixed() && !hs.IsPercent()) natural = item.EstimateSize(room);
    int w = natural.cx;
    if (ws.IsFixed()) w = ws.pixels;
    else if (ws.IsPercent()) w = static_cast<int>(room.cx * ws.percent / 100.0);
    int h = natural.cy;
    if (hs.IsFixed()) h = hs.pixels;
    else if (hs.IsPercent()) h = static_cast<int>(room.cy * hs.percent / 100.0);
    return {ClampWidth(item, w), ClampHeight(item, h)};
}

UiSize Layout::EstimateSize(const std::vector<LayoutItem*>& items, UiSize available) {
    // Children's percentages are taken of this room inside the padding: 300 available with 10 px
    // padding on each side gives 280.
    const UiSize room{std::max(0, available.cx - m_padding.Horizontal()),
                      std::max(0, available.cy - m_padding.Vertical())};
    UiSize needed;
    for (LayoutItem* item : FlowItems(items)) {
        const UiMargin m = item->GetMargin();
        const UiSize size = NaturalItemSize(*item, room);
        needed.cx = std::max(needed.cx, size.cx + m.Horizontal());
        needed.cy = std::max(needed.cy, size.cy + m.Vertical());
    }
    // The padding is added back, so with no visible flow children the result is just the padding;
    // float children are not counted here.
    return {needed.cx + m_padding.Horizontal(), needed.cy + m_padding.Vertical()};
}

}  // namespace ui
