/*
 * Lays out the flow children of a row or column in two passes: MainSizes settles each child's
 * length along the main axis, then ArrangeChildren walks the children in order and places each at
 * a running position. Each child's cross size comes from its own rules. The local Axis struct maps
 * main and cross onto width and height, so rows and columns share one path. EstimateSize sums
 * natural sizes instead, without sharing room among stretch children. Both arrange and estimate
 * take the padding off before measuring and add it back to the result.
 */
#include "kit/layout/linear_layout.h"

#include <algorithm>

namespace ui {

namespace {

// The two axes of a row or column, so one algorithm serves both.
struct Axis {
    // True for a row, where main is width and cross is height; false swaps them.
    bool horizontal;

    int Main(UiSize s) const { return horizontal ? s.cx : s.cy; }
    int Cross(UiSize s) const { return horizontal ? s.cy : s.cx; }
    UiSize Make(int main, int cross) const { return horizontal ? UiSize{main, cross} : UiSize{cross, main}; }
    SizeValue MainSpec(const LayoutItem& i) const { return horizontal ? i.GetWidthSpec() : i.GetHeightSpec(); }
    int MainMargin(const UiMargin& m) const { return horizontal ? m.Horizontal() : m.Vertical(); }
    int CrossMargin(const UiMargin& m) const { return horizontal ? m.Vertical() : m.Horizontal(); }
    int MarginBefore(const UiMargin& m) const { return horizontal ? m.left : m.top; }
    int MarginAfter(const UiMargin& m) const { return horizontal ? m.right : m.bottom; }
    int MinMain(const LayoutItem& i) const { return std::max(0, Main(i.GetMinSize())); }
    // Never below MinMain, so every std::clamp on these two bounds gets lo <= hi; a negative
    // minimum counts as 0.
    int MaxMain(const LayoutItem& i) const { return std::max(MinMain(i), Main(i.GetMaxSize())); }
};

}  // namespace

// Returns one main-axis size per flow item and sets `used` to the room taken, margins and gaps
// included. Stretch items wait in `pool` until fixed, percent and auto items are sized and
// clamped.
std::vector<int> LinearLayout::MainSizes(const std::vector<LayoutItem*>& flow, UiSize room, int& used) {
    const Axis axis{m_horizontal};
    const int availMain = axis.Main(room);
    const int gap = m_horizontal ? m_childMarginX : m_childMarginY;
    std::vector<int> sizes(flow.size(), 0);
    std::vector<size_t> pool;
    // n items have n - 1 gaps: three items with a gap of 5 start with 10 taken.
    int taken = flow.empty() ? 0 : gap * static_cast<int>(flow.size() - 1);
    for (size_t i = 0; i < flow.size(); ++i) {
        LayoutItem& item = *flow[i];
        const UiMargin m = item.GetMargin();
        taken += axis.MainMargin(m);
        const SizeValue spec = axis.MainSpec(item);
        int s = 0;
        switch (spec.kind) {
            case SizeValue::Kind::Fixed: s = spec.pixels; break;
            // Percent is of the whole main room, which ArrangeChildren takes inside the padding;
            // the item's margins are not subtracted. 25 of 200 gives 50, truncated.
            case SizeValue::Kind::Percent: s = static_cast<int>(availMain * spec.percent / 100.0); break;
            case SizeValue::Kind::Auto: {
                // The estimate gets the room less the item's margins on both axes, floored at 0.
                const UiSize itemRoom{std::max(0, room.cx - m.Horizontal()), std::max(0, room.cy - m.Vertical())};
                s = axis.Main(item.EstimateSize(itemRoom));
                break;
            }
            // continue skips the clamp and the count in `taken`, because a stretch size is only
            // known after the loop.
            case SizeValue::Kind::Stretch: pool.push_back(i); continue;
        }
        sizes[i] = std::clamp(s, axis.MinMain(item), axis.MaxMain(item));
        taken += sizes[i];
    }
    // Share what is left among the stretch children; one held by its min or max takes that size
    // and leaves the rest to the others.
    int remaining = availMain - taken;
    // Each round offers an equal share of what is left. Items whose min or max refuses it take
    // that bound, leave the pool, and the round restarts with the smaller remainder. Example: 90
    // left for four items, one with max 10: share 22 clamps it to 10, then 80 over three gives 26
    // with 2 spare, so 27, 27, 26.
    while (!pool.empty()) {
        // A negative remainder counts as 0, so in an overfull row a stretch item gets its minimum.
        const int share = std::max(0, remaining) / static_cast<int>(pool.size());
        bool clamped = false;
        for (auto it = pool.begin(); it != pool.end();) {
            LayoutItem& item = *flow[*it];
            const int lo = axis.MinMain(item);
            const int hi = axis.MaxMain(item);
            if (share < lo || share > hi) {
                sizes[*it] = share < lo ? lo : hi;
                remaining -= sizes[*it];
                it = pool.erase(it);
                clamped = true;
            } else {
                ++it;
            }
        }
        if (clamped) continue;
        // The pixels lost to integer division go one each to the first items still in the pool.
        int extra = std::max(0, remaining) - share * static_cast<int>(pool.size());
        for (size_t index : pool) {
            sizes[index] = share + (extra > 0 ? 1 : 0);
            if (extra > 0) --extra;
            remaining -= sizes[index];
        }
        pool.clear();
    }
    // When stretch items absorbed everything, remaining is 0 and `used` equals the room; a
    // negative remainder makes `used` larger than the room.
    used = availMain - remaining;
    return sizes;
}

UiSize LinearLayout::ArrangeChildren(const std::vector<LayoutItem*>& items, const UiRect& rect) {
    const Axis axis{m_horizontal};
    const UiRect content = rect.Deflate(m_padding);
    const UiSize room{content.Width(), content.Height()};
    const std::vector<LayoutItem*> flow = FlowItems(items);
    int used = 0;
    const std::vector<int> sizes = MainSizes(flow, room, used);
    const int gap = m_horizontal ? m_childMarginX : m_childMarginY;

    int pos = m_horizontal ? content.left : content.top;
    // free is positive only when no stretch item absorbed the remainder. Only then does the child
    // alignment shift the whole group, by half for centre or by all of it for right or bottom.
    const int free = axis.Main(room) - used;
    if (free > 0) {
        const bool centre = m_horizontal ? m_childHorAlign == HorAlign::Center : m_childVerAlign == VerAlign::Center;
        const bool end = m_horizontal ? m_childHorAlign == HorAlign::Right : m_childVerAlign == VerAlign::Bottom;
        if (centre) pos += free / 2;
        if (end) pos += free;
    }
    int crossNeeded = 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        LayoutItem& item = *flow[i];
        const UiMargin m = item.GetMargin();
        pos += axis.MarginBefore(m);
        // The cross size comes from the item's own rules in a cell of the main size it got.
        const UiSize cellRoom = axis.Make(sizes[i] + axis.MainMargin(m), axis.Cross(room));
        // cellRoom's main length includes the item's margins again, the same outer length
        // MainSizes counted. Only the cross part of the result is kept.
        const UiSize natural = CalcItemSize(item, cellRoom);
        const UiSize size = axis.Make(sizes[i], axis.Cross(natural));
        // The cell spans the whole content across the axis and the item plus its margins along it,
        // so AlignInCell can place it across the row.
        UiRect cell = m_horizontal ? UiRect{pos - m.left, content.top, pos + sizes[i] + m.right, content.bottom}
                                   : UiRect{content.left, pos - m.top, content.right, pos + sizes[i] + m.bottom};
        UiRect placed = AlignInCell(item, size, cell);
        // Along the main axis the item sits exactly at `pos`, whatever its own alignment says.
        if (m_horizontal) placed = {pos, placed.top, pos + sizes[i], placed.bottom};
        else placed = {placed.left, pos, placed.right, pos + sizes[i]};
        item.SetPos(placed);
        crossNeeded = std::max(crossNeeded, axis.Cross(size) + axis.CrossMargin(m));
        pos += sizes[i] + axis.MarginAfter(m) + gap;
    }
    // Reports the used length and the largest cross size with margins, plus padding, or the float
    // items' extent where that is larger.
    const UiSize needed = axis.Make(used, crossNeeded);
    const UiSize floats = ArrangeFloatItems(items, rect);
    return {std::max(needed.cx + m_padding.Horizontal(), floats.cx),
            std::max(needed.cy + m_padding.Vertical(), floats.cy)};
}

// Adds each flow item's natural main size, margins and the gaps, and keeps the largest cross size.
// Stretch items count at their natural size because no room is shared here.
UiSize LinearLayout::EstimateSize(const std::vector<LayoutItem*>& items, UiSize available) {
    const Axis axis{m_horizontal};
    const UiSize room{std::max(0, available.cx - m_padding.Horizontal()),
                      std::max(0, available.cy - m_padding.Vertical())};
    const std::vector<LayoutItem*> flow = FlowItems(items);
    const int gap = m_horizontal ? m_childMarginX : m_childMarginY;
    int main = flow.empty() ? 0 : gap * static_cast<int>(flow.size() - 1);
    int cross = 0;
    for (LayoutItem* item : flow) {
        const UiMargin m = item->GetMargin();
        const UiSize size = NaturalItemSize(*item, room);
        main += axis.Main(size) + axis.MainMargin(m);
        cross = std::max(cross, axis.Cross(size) + axis.CrossMargin(m));
    }
    const UiSize needed = axis.Make(main, cross);
    return {needed.cx + m_padding.Horizontal(), needed.cy + m_padding.Vertical()};
}

}  // namespace ui
