#pragma once
// Children in a grid of equal cells, left to right, then top to bottom. The cell is "item_size"
// (or, when that is not given, the first child's own size); the number of columns is "columns",
// or as many as fit in the width when that is 0. child_margin_x / child_margin_y space the cells;
// child_halign="center" centres the grid in the width.

#include "kit/layout/layout.h"

namespace ui {

class VTileLayout : public Layout {
public:
    UiSize GetItemSize() const { return m_itemSize; }
    void SetItemSize(UiSize size) { m_itemSize = size; }
    int GetColumns() const { return m_columns; }
    void SetColumns(int columns) { m_columns = columns < 0 ? 0 : columns; }

    // Adds "item_size" and "columns".
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;

    UiSize ArrangeChildren(const std::vector<LayoutItem*>& items, const UiRect& rect) override;
    UiSize EstimateSize(const std::vector<LayoutItem*>& items, UiSize available) override;

    // Columns that fit: `fixedColumns` when positive, else as many cells of `itemWidth` (with
    // `gap` between them) as fit in `width`; at least 1.
    static int ColumnCount(int width, int itemWidth, int gap, int fixedColumns);

private:
    UiSize CellSize(const std::vector<LayoutItem*>& flow, UiSize room) const;

    UiSize m_itemSize;
    int m_columns = 0;
};

}  // namespace ui
