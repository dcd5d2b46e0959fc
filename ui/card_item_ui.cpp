/*
 * Fills a card item's icon, description and title from its stored card row, and looks up a card's
 * title by id through FindCardInfo.
 */
#include "ui/card_item_ui.h"

#include "kit/control/label.h"

void CCardItemUI::InitItem() {
    if (ui::Control* image = FindSubControl(L"img_ctrl")) {
        image->SetBkImage(info.icon);
        image->Invalidate();
    }
    if (auto* desc = dynamic_cast<ui::Label*>(FindSubControl(L"desc_lbl"))) {
        desc->SetText(info.description);
    }
    if (auto* title = dynamic_cast<ui::Label*>(FindSubControl(L"title_lbl"))) {
        title->SetText(info.title);
    }
}

std::wstring GetCardTitle(int id) {
    const CardInfo* card = FindCardInfo(id);
    return card != nullptr ? card->title : std::wstring();
}
