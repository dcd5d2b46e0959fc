/*
 * Places flow children in a grid of equal cells. CellSize settles one cell size, ColumnCount says
 * how many cells a row holds, and each child's index gives its row and column. ArrangeChildren
 * positions and aligns each child in its cell. EstimateSize computes the same grid without placing
 * anything, narrowed to the child count. Both work inside the padding and add it back.
 */
#include "kit/layout/vtile_layout.h"

#include <algorithm>

#include "kit/base/string_util.h"

namespace ui {

// Negative sizes or column counts are refused and leave the current value; other names go to the
// base Layout.
bool VTileLayout::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"item_size") {
        UiSize size;
        if (!StringUtil::ParseSize(value, size) || size.cx < 0 || size.cy < 0) return false;
        m_itemSize = size;
        return true;
    }
    if (name == L"columns") {
        int columns = 0;
        if (!StringUtil::ParseInt(value, columns) || columns < 0) return false;
        m_columns = columns;
        return true;
    }
    return Layout::SetAttribute(name, value);
}

int VTileLayout::ColumnCount(int width, int itemWidth, int gap, int fixedColumns) {
    if (fixedColumns > 0) return fixedColumns;
    if (itemWidth <= 0) return 1;
    // Adding one gap to the width lets the last cell go without a trailing gap: width 100, cell
    // 30, gap 5 gives 105 / 35 = 3, and 3 cells plus 2 gaps is exactly 100.
    return std::max(1, (width + gap) / (itemWidth + gap));
}

UiSize VTileLayout::CellSize(const std::vector<LayoutItem*>& flow, UiSize room) const {
    UiSize cell = m_itemSize;
    // Each unset dimension of item_size is filled separately from the first flow child's natural
    // size plus its margins; with no children it stays as given.
    if ((cell.cx <= 0 || cell.cy <= 0) && !flow.empty()) {
        const UiMargin m = flow.front()->GetMargin();
        const UiSize natural = NaturalItemSize(*flow.front(), room);
        if (cell.cx <= 0) cell.cx = natural.cx + m.Horizontal();
        if (cell.cy <= 0) cell.cy = natural.cy + m.Vertical();
    }
    return cell;
}

UiSize VTileLayout::ArrangeChildren(const std::vector<LayoutItem*>& items, const UiRect& rect) {
    const UiRect content = rect.Deflate(m_padding);
    const UiSize room{content.Width(), content.Height()};
    const std::vector<LayoutItem*> flow = FlowItems(items);
    const UiSize cell = CellSize(flow, room);
    const int columns = ColumnCount(room.cx, cell.cx, m_childMarginX, m_columns);
    int left = content.left;
    const int gridWidth = columns * cell.cx + (columns - 1) * m_childMarginX;
    // The grid moves only when narrower than the room; its width counts all columns even when
    // fewer children fill the first row.
    if (m_childHorAlign == HorAlign::Center && gridWidth < room.cx) left += (room.cx - gridWidth) / 2;
    if (m_childHorAlign == HorAlign::Right && gridWidth < room.cx) left += room.cx - gridWidth;
    for (size_t i = 0; i < flow.size(); ++i) {
        // With 3 columns, child 7 lands in row 2, column 1.
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        const int x = left + column * (cell.cx + m_childMarginX);
        const int y = content.top + row * (cell.cy + m_childMarginY);
        const UiRect cellRect{x, y, x + cell.cx, y + cell.cy};
        const UiSize size = CalcItemSize(*flow[i], cell);
        flow[i]->SetPos(AlignInCell(*flow[i], size, cellRect));
    }
    const int rows = flow.empty() ? 0 : (static_cast<int>(flow.size()) + columns - 1) / columns;
    UiSize needed{gridWidth + m_padding.Horizontal(),
                  (rows > 0 ? rows * cell.cy + (rows - 1) * m_childMarginY : 0) + m_padding.Vertical()};
    const UiSize floats = ArrangeFloatItems(items, rect);
    return {std::max(needed.cx, floats.cx), std::max(needed.cy, floats.cy)};
}

UiSize VTileLayout::EstimateSize(const std::vector<LayoutItem*>& items, UiSize available) {
    const UiSize room{std::max(0, available.cx - m_padding.Horizontal()),
                      std::max(0, available.cy - m_padding.Vertical())};
    const std::vector<LayoutItem*> flow = FlowItems(items);
    const UiSize cell = CellSize(flow, room);
    // Capping at the child count keeps two children from reporting the width of five columns. The
    // floor of 1 keeps the division below valid with no children.
    const int columns = std::min<int>(ColumnCount(room.cx, cell.cx, m_childMarginX, m_columns),
                                      std::max<int>(1, static_cast<int>(flow.size())));
    const int rows = flow.empty() ? 0 : (static_cast<int>(flow.size()) + columns - 1) / columns;
    return {columns * cell.cx + (columns - 1) * m_childMarginX + m_padding.Horizontal(),
            (rows > 0 ? rows * cell.cy + (rows - 1) * m_childMarginY : 0) + m_padding.Vertical()};
}

}  // namespace ui
