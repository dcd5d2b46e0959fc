#pragma once
// A box whose children stand in one column (VLayout).

#include "kit/control/box.h"
#include "kit/layout/linear_layout.h"

namespace ui {

class VBox : public Box {
public:
    explicit VBox(Window* window = nullptr) : Box(window, std::make_unique<VLayout>()) {}
    std::wstring GetType() const override { return L"VBox"; }
};

}  // namespace ui
