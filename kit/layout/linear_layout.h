#pragma once
// Children in one row (horizontal) or one column (vertical), in order, each after the previous one
// plus the child margin. Along the row: fixed, "auto" and percentage sizes are taken first, then
// the stretch children share what is left equally (after their own min and max); the first ones
// get the odd pixels. Across the row each child is sized by its own rules and aligned by its
// valign (row) or halign (column). When nothing stretches and room is left, child_halign (row) or
// child_valign (column) moves the whole group.

#include "kit/layout/layout.h"

namespace ui {

class LinearLayout : public Layout {
public:
    explicit LinearLayout(bool horizontal) : m_horizontal(horizontal) {}

    bool IsHorizontal() const { return m_horizontal; }

    UiSize ArrangeChildren(const std::vector<LayoutItem*>& items, const UiRect& rect) override;
    UiSize EstimateSize(const std::vector<LayoutItem*>& items, UiSize available) override;

private:
    // Sizes along the main axis for the given room.
    std::vector<int> MainSizes(const std::vector<LayoutItem*>& items, UiSize room, int& used);

    bool m_horizontal;
};

class HLayout : public LinearLayout {
public:
    HLayout() : LinearLayout(true) {}
};

class VLayout : public LinearLayout {
public:
    VLayout() : LinearLayout(false) {}
};

}  // namespace ui
