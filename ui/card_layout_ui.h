#pragma once
// The grid of feature cards in the main window ("cardlist", layout class "CardLayout"): a
// vertical tile scroll box. The cards themselves are filled in by a later step of the main
// window; until then the grid stays empty. UI thread only.

#include "kit/control/vtile_scroll_box.h"

class CCardLayoutUI : public ui::VTileScrollBox {
public:
    explicit CCardLayoutUI(ui::Window* window) : ui::VTileScrollBox(window) {}

    std::wstring GetType() const override { return L"CardLayout"; }
};
