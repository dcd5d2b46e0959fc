/*
 * Shows one page in a virtual list and turns clicks on its toolbar into calls on the list's data
 * provider. Init looks up the child controls once and binds each button to a plain function that
 * receives the provider and this item. SetPageInfo stores the index the item shows now and may run
 * Init itself; the bound flag makes sure binding happens only once. Hover and press states show
 * the number, the toolbar and the insert buttons, and the Normal state hides them. The provider is
 * looked up at each click, so an item outside a CPdfDataProvider list does nothing.
 */
#include "ui/pdf_item_ui.h"

#include "app/text_util.h"
#include "kit/control/label.h"
#include "kit/image/image_attribute.h"
#include "kit/control/virtual_list_box.h"
#include "ui/pdf_data_provider.h"
#include "ui/turned_picture.h"

namespace {

// Reads the index at call time, so a reused item acts on the entry it shows now, not on the one it
// showed when its buttons were bound.
int IndexOf(const CPdfItemUI& item) {
    return static_cast<int>(item.GetPageIndex());
}

}  // namespace

void CPdfItemUI::Init() {
    // SetPageInfo may have run it before the kit does.
    if (bound)
        return;
    // Set before the lookups, so whichever caller comes second, the kit or SetPageInfo, returns at
    // once and no button gets two click handlers.
    bound = true;
    ui::ListBoxItemTemplate<ui::Box>::Init();
    toolbarLayout = FindSubControl(L"toolbar_layout");
    pageLabel = dynamic_cast<ui::Label*>(FindSubControl(L"page_lbl"));
    imageCtrl = FindSubControl(L"image_ctrl");
    addLeftBtn = FindSubControl(L"add_left_btn");
    addRightBtn = FindSubControl(L"add_right_btn");
    BindButton(L"image_ctrl", [](CPdfDataProvider& model, CPdfItemUI& item) {
        model.PreviewPage(IndexOf(item), item.GetWindow());
    });
    BindButton(L"add_left_btn", [](CPdfDataProvider& model, CPdfItemUI& item) {
        // Inserting at the item's own index puts the new files before this page; for page 3 (index
        // 2) they go in at index 2.
        model.AddFileFromDialog(item.GetWindow(), IndexOf(item));
    });
    BindButton(L"add_right_btn", [](CPdfDataProvider& model, CPdfItemUI& item) {
        // One past the index puts the files after this page; for index 2 they go in at index 3.
        model.AddFileFromDialog(item.GetWindow(), IndexOf(item) + 1);
    });
    BindButton(L"left_move_btn", [](CPdfDataProvider& model, CPdfItemUI& item) { model.MovePageUp(IndexOf(item)); });
    BindButton(L"right_move_btn",
               [](CPdfDataProvider& model, CPdfItemUI& item) { model.MovePageDown(IndexOf(item)); });
    BindButton(L"left_rotate_btn",
               [](CPdfDataProvider& model, CPdfItemUI& item) { model.RotatePageLeft(IndexOf(item)); });
    BindButton(L"right_rotate_btn",
               [](CPdfDataProvider& model, CPdfItemUI& item) { model.RotatePageRight(IndexOf(item)); });
    BindButton(L"del_btn", [](CPdfDataProvider& model, CPdfItemUI& item) { model.RemovePage(IndexOf(item)); });
    AttachStateChange([this](const ui::EventArgs& args) {
        OnStateChanged(static_cast<ui::ControlState>(args.wParam));
        return true;
    });
    // Starts in the hidden look, as if the pointer were not over the item.
    OnStateChanged(ui::ControlState::Normal);
}

void CPdfItemUI::BindButton(const wchar_t* name, void (*action)(CPdfDataProvider& model, CPdfItemUI& item)) {
    ui::Control* button = FindSubControl(name);
    if (button == nullptr)
        return;
    // The function pointer is captured by value, and the provider is fetched on every click, not
    // at binding time.
    button->AttachClick([this, action](const ui::EventArgs&) {
        if (CPdfDataProvider* model = Provider())
            action(*model, *this);
        return true;
    });
}

CPdfDataProvider* CPdfItemUI::Provider() const {
    // Yields null when the parent is not a VirtualListBox or when its provider is not a
    // CPdfDataProvider.
    auto* list = dynamic_cast<ui::VirtualListBox*>(GetParent());
    return list != nullptr ? dynamic_cast<CPdfDataProvider*>(list->GetDataProvider()) : nullptr;
}

void CPdfItemUI::OnStateChanged(ui::ControlState state) {
    auto show = [](ui::Control* control, bool visible) {
        if (control != nullptr)
            control->SetVisible(visible);
    };
    if (state == ui::ControlState::Normal) {
        show(toolbarLayout, false);
        show(pageLabel, false);
        show(addLeftBtn, false);
        show(addRightBtn, false);
        return;
    }
    // Any state other than Normal, Hot or Pushed leaves the visibility as it is.
    if (state != ui::ControlState::Hot && state != ui::ControlState::Pushed)
        return;
    show(toolbarLayout, true);
    show(pageLabel, true);
    if (pageLabel != nullptr)
        pageLabel->SetText(IntToWString(static_cast<int>(pageIndex) + 1));
    show(addLeftBtn, true);
    CPdfDataProvider* model = Provider();
    // The right insert button shows only on the last item: with 5 items, index 4 gives 4 + 1 == 5.
    // On other items the next item's left button inserts at the same place.
    show(addRightBtn, model != nullptr && pageIndex + 1 == model->GetItemCount());
}

void CPdfItemUI::SetPageInfo(const PageRecord& entry, size_t index, bool userPicture) {
    pageIndex = index;
    // The kit may fill an item before it has run Init, so the child pointers are made sure of here
    // before they are used.
    if (!bound)
        Init();
    if (pageLabel != nullptr)
        pageLabel->SetText(IntToWString(static_cast<int>(index) + 1));
    const std::wstring picture = TurnedPicture(entry.imagePath, entry.quarterTurns, userPicture);
    if (imageCtrl != nullptr) {
        imageCtrl->SetBkImage(L"file=" + ui::QuoteImageValue(picture) +
                              L" adaptive_dest_rect='true' halign='center' valign='center'");
        // Setting the background image alone does not redraw the item, so it is redrawn here.
        imageCtrl->Invalidate();
    }
}
