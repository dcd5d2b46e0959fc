#pragma once
// One feature card of the main window: a column with the card's icon ("img_ctrl"), title
// ("title_lbl") and description ("desc_lbl"), filled from "pelzorvin/carditem.xml". It keeps a
// copy of its row of the card table. UI thread only.

#include <string>

#include "app/static_tables.h"
#include "kit/control/vbox.h"

class CCardItemUI : public ui::VBox {
public:
    explicit CCardItemUI(ui::Window* window) : ui::VBox(window) {}
    ~CCardItemUI() override = default;

    void SetCardInfo(const CardInfo& card) { info = card; }
    const CardInfo& GetCardInfo() const { return info; }

    // Shows the icon, title and description of the card; controls the item lacks are skipped.
    void InitItem();

private:
    CardInfo info{0, {}, {}, {}, {}};
};

// The title of the card with that id, or an empty text when no card has it. Any thread.
std::wstring GetCardTitle(int id);
