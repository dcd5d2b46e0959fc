#pragma once
// A box whose children stand in one row (HLayout).

#include "kit/control/box.h"
#include "kit/layout/linear_layout.h"

namespace ui {

class HBox : public Box {
public:
    explicit HBox(Window* window = nullptr) : Box(window, std::make_unique<HLayout>()) {}
    std::wstring GetType() const override { return L"HBox"; }
};

}  // namespace ui
