#pragma once
// One page of the organizer's page list: the page picture (turned as the entry says) and, while
// the pointer is over the item or it is pressed, its number and a toolbar to preview, insert
// files before or after, move, turn and delete the page. Filled from "pelzorvin/pdfitem.xml";
// each button calls the file and page model of the virtual list that owns the item, with the
// index of the entry the item shows now (items are reused for other entries). UI thread only.

#include <cstddef>

#include "kit/control/box.h"
#include "kit/control/label.h"
#include "kit/control/list_box_item.h"
#include "pdf/ops/page_record.h"

class CPdfDataProvider;

class CPdfItemUI : public ui::ListBoxItemTemplate<ui::Box> {
public:
    explicit CPdfItemUI(ui::Window* window) : ui::ListBoxItemTemplate<ui::Box>(window) {}
    ~CPdfItemUI() override = default;

    // Finds the children and binds the buttons and the hover state.
    void Init() override;
    // Shows entry `index`: its number and its picture, turned by its quarter turns.
    // `userPicture` tells that the picture is a file of the user's (an image input) rather than a
    // picture of the page-image cache, so its turned copy goes into the cache.
    void SetPageInfo(const PageRecord& entry, size_t index, bool userPicture);
    size_t GetPageIndex() const { return pageIndex; }

private:
    // The model of the owning virtual list, or null.
    CPdfDataProvider* Provider() const;
    // Binds a click of the child `name` to `action(model, index)`.
    void BindButton(const wchar_t* name, void (*action)(CPdfDataProvider& model, CPdfItemUI& item));
    void OnStateChanged(ui::ControlState state);

    ui::Control* toolbarLayout = nullptr;
    ui::Label* pageLabel = nullptr;
    ui::Control* imageCtrl = nullptr;
    ui::Control* addLeftBtn = nullptr;
    ui::Control* addRightBtn = nullptr;
    size_t pageIndex = 0;
    bool bound = false;
};
