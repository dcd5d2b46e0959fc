#pragma once
// A scroll box whose children stand in a grid of equal cells ("item_size", "columns"), rows
// added downwards (VTileLayout).

#include "kit/control/scroll_box.h"
#include "kit/layout/vtile_layout.h"

namespace ui {

class VTileScrollBox : public ScrollBox {
public:
    explicit VTileScrollBox(Window* window = nullptr) : ScrollBox(window, std::make_unique<VTileLayout>()) {}
    std::wstring GetType() const override { return L"VTileScrollBox"; }
};

}  // namespace ui
