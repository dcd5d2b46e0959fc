#pragma once
// The grid of feature cards in the main window ("cardlist", layout class "CardLayout"): a
// vertical tile scroll box holding one CCardItemUI per row of the card table. A card's release
// checks that somebody is signed in (running the login window when not), reports the tool's
// opening and shows the card's tool window, at most one per card. UI thread only.

#include <array>
#include <string>

#include "kit/control/vtile_scroll_box.h"

class CBaseWnd;
class CCardItemUI;

class CCardLayoutUI : public ui::VTileScrollBox {
public:
    // `window` is the main window the grid belongs to.
    explicit CCardLayoutUI(ui::Window* window);
    ~CCardLayoutUI() override;

    std::wstring GetType() const override { return L"CardLayout"; }

    // Builds the cards from "pelzorvin/carditem.xml", in the card table's order. Once.
    void InitCard();
    // Opens the card's tool. False only when nobody is signed in after the login window closed
    // (nothing is reported or opened then); true otherwise, also for a card without a window.
    bool OnBtnClick(CCardItemUI* item);

    // The open tool window of the card `id`, or null.
    CBaseWnd* GetToolWindow(int id) const;

private:
    struct ToolSlot {
        int id = 0;
        CBaseWnd* window = nullptr;
    };

    ToolSlot* FindSlot(int id);
    // Makes, shows and keeps the card's window (nothing when the card has none yet).
    void OpenToolWindow(ToolSlot& slot, const std::wstring& key);

    // One per card id, ascending; empty until the card's first click.
    std::array<ToolSlot, 15> slots;
};
