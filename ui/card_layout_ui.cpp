/*
 * Builds the card grid and opens the tool windows. Each card gets a mouse handler and a key
 * handler that both lead to OnBtnClick, which makes sure somebody is signed in, posts an "init"
 * report to the misc thread and then either brings back the card's open window or makes a new one.
 * Windows come from MakeToolWindow by card id and are kept in the fixed slot array, whose ids are
 * copied from kToolIds. A weak close callback empties the slot when its window closes, so the next
 * click on that card makes a fresh window.
 */
#include "ui/card_layout_ui.h"

#include <spdlog/spdlog.h>

#include "account/account_requests.h"
#include "app/app_context.h"
#include "app/static_tables.h"
#include "app/thread_ids.h"
#include "kit/host/window_service.h"
#include "kit/thread/thread_manager.h"
#include "kit/window/global_manager.h"
#include "ui/card_item_ui.h"
#include "ui/compress_wnd.h"
#include "ui/crop_wnd.h"
#include "ui/decrypt_wnd.h"
#include "ui/encrypt_wnd.h"
#include "ui/export_image_wnd.h"
#include "ui/export_pdf_to_image_wnd.h"
#include "ui/main_wnd.h"
#include "ui/merge_image_wnd.h"
#include "ui/merge_single_page_wnd.h"
#include "ui/merge_wnd.h"
#include "ui/organizer_wnd.h"
#include "ui/page_number_wnd.h"
#include "ui/pdf_view_wnd.h"
#include "ui/rotate_wnd.h"
#include "ui/split_wnd.h"
#include "ui/water_mark_wnd.h"

namespace {

// The card ids that have a tool-window slot, ascending.
constexpr std::array<int, 15> kToolIds = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// A new window for the card `id`; null for a card whose window is not built yet (it opens
// nothing).
CBaseWnd* MakeToolWindow(int id) {
    // Any id without a case, 6 among them, gives null; such a card is still reported by OnBtnClick
    // but opens nothing.
    switch (id) {
        case 1:
            return new CMergeWnd();
        case 2:
            return new CSplitWnd();
        case 3:
            return new CRotateWnd();
        case 4:
            return new CCropWnd();
        case 5:
            return new COrganizerWnd();
        case 7:
            return new CMergeImageWnd();
        case 8:
            return new CExportPdfToImageWnd();
        case 9:
            return new CEncryptWnd();
        case 10:
            return new CDecryptWnd();
        case 11:
            return new CWaterMarkWnd();
        case 12:
            return new CCompressWnd();
        case 13:
            return new CPageNumberWnd();
        case 14:
            return new CExportImageWnd();
        case 15:
            return new CMergeSinglePageWnd();
        case 16:
            return new CPdfViewWnd();
        default:
            return nullptr;
    }
}

}  // namespace

CCardLayoutUI::CCardLayoutUI(ui::Window* window) : ui::VTileScrollBox(window) {
    // slots and kToolIds both hold 15 entries, so each slot gets its id here, and FindSlot can
    // only ever find these ids.
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].id = kToolIds[i];
    }
}

CCardLayoutUI::~CCardLayoutUI() = default;

void CCardLayoutUI::InitCard() {
    for (const CardInfo& card : kCardInfos) {
        auto* item = new CCardItemUI(GetWindow());
        // The item's children come from the layout file; this has to happen before InitItem looks
        // up "img_ctrl", "title_lbl" and "desc_lbl".
        ui::GlobalManager::Instance().FillBox(item, L"pelzorvin/carditem.xml");
        item->SetCardInfo(card);
        AddItem(item);
        // Called after SetCardInfo and AddItem, so the row is set and the item already sits in the
        // grid.
        item->InitItem();
        item->AttachButtonUp([this, item](const ui::EventArgs& args) {
            // A left release over the card; one that ends a press dragged away opens nothing.
            if (args.button == ui::MouseButton::Left && item->GetRect().Contains(args.mousePos)) {
                OnBtnClick(item);
            }
            return true;
        });
        // From the keyboard: Tab and the arrows reach the card, Enter or Space opens it. The key
        // is used up here (false), so the window does nothing more with it.
        item->SetTabStop(true);
        item->AttachEvent(ui::kEventKeyDown, [this, item](const ui::EventArgs& args) {
            const auto key = static_cast<ui::Key>(args.wParam);
            if (key != ui::Key::Enter && key != ui::Key::Space) {
                // Other keys return true, so the window still handles them, for example Tab moving
                // the focus on.
                return true;
            }
            OnBtnClick(item);
            return false;
        });
    }
}

bool CCardLayoutUI::OnBtnClick(CCardItemUI* item) {
    if (item == nullptr) {
        return true;
    }
    // A copy of the row: the login window's nested loop runs in between.
    const CardInfo card = item->GetCardInfo();
    // The sign-in is checked again after ShowLoginOrUserInfo because the login window may close
    // with nobody signed in. A grid whose window is not a CMainWnd shows no login at all and
    // returns false here.
    if (!CAppContext::Instance().IsSignedIn()) {
        if (auto* main = dynamic_cast<CMainWnd*>(GetWindow())) {
            main->ShowLoginOrUserInfo();
        }
        if (!CAppContext::Instance().IsSignedIn()) {
            return false;
        }
    }
    // Posted before the slot lookup, so a card without a tool window is still reported. The task
    // captures a copy of the key.
    ui::ThreadManager::PostTask(kMiscThread,
                                [key = card.key] { PostOperationLog(L"init", key, 0); });

    // Null for a card id missing from kToolIds.
    ToolSlot* slot = FindSlot(card.id);
    if (slot == nullptr) {
        return true;
    }
    // A second click never makes a second window: a minimized one is restored, any other is shown.
    if (slot->window != nullptr) {
        slot->window->ShowWindow(slot->window->IsMinimized() ? ui::ShowCommand::Restore
                                                             : ui::ShowCommand::Show);
        return true;
    }
    OpenToolWindow(*slot, card.key);
    return true;
}

CBaseWnd* CCardLayoutUI::GetToolWindow(int id) const {
    // A linear search over the 15 slots; a null window means the card has no open window.
    for (const ToolSlot& slot : slots) {
        if (slot.id == id) {
            return slot.window;
        }
    }
    return nullptr;
}

CCardLayoutUI::ToolSlot* CCardLayoutUI::FindSlot(int id) {
    for (ToolSlot& slot : slots) {
        if (slot.id == id) {
            return &slot;
        }
    }
    return nullptr;
}

void CCardLayoutUI::OpenToolWindow(ToolSlot& slot, const std::wstring& key) {
    CBaseWnd* window = MakeToolWindow(slot.id);
    // No window for this id, so the slot stays empty.
    if (window == nullptr) {
        return;
    }
    window->SetToolName(key);
    ui::WindowCreateParam param;
    param.owner = GetWindow();
    param.title = GetCardTitle(slot.id);
    param.center = true;
    param.deleteOnDestroy = true;
    // When the native window cannot be made, the object is deleted here and the slot stays empty.
    if (!ui::CreateNativeWindow(*window, param)) {
        spdlog::error("the window of the card {} cannot be made", slot.id);
        delete window;
        return;
    }
    // The slot is filled before the close handler is attached and the window is shown.
    slot.window = window;
    const int id = slot.id;
    // The grid may go before its tool windows when the main window closes.
    window->AttachWindowClose(ToWeakCallback([this, id, window](const ui::EventArgs&) {
        // The comparison with `window` keeps the close of an older window from emptying a slot
        // that already holds a newer one.
        if (ToolSlot* closed = FindSlot(id); closed != nullptr && closed->window == window) {
            closed->window = nullptr;
        }
        return true;
    }));
    window->ShowWindow(ui::ShowCommand::Show);
}
