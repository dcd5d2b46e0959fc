#include "ui/thumbnail_item_ui.h"

#include "app/text_util.h"
#include "kit/control/label.h"
#include "kit/image/image_attribute.h"
#include "pdf/ops/page_record.h"

CThumbnailItemUI::CThumbnailItemUI(ui::Window* window) : ui::ListBoxItemTemplate<ui::Box>(window) {}

void CThumbnailItemUI::FindChildren() {
    if (childrenFound)
        return;
    childrenFound = true;
    imageCtrl = FindSubControl(L"image_ctrl");
    pageLabel = dynamic_cast<ui::Label*>(FindSubControl(L"page_lbl"));
    imageBox = FindSubControl(L"image_box");
}

void CThumbnailItemUI::SetThumbnail(int index, const PageRecord& page, bool selected) {
    FindChildren();
    itemIndex = index;
    imagePath = page.imagePath;
    if (pageLabel != nullptr)
        pageLabel->SetText(IntToWString(index + 1));
    if (imageCtrl != nullptr)
        imageCtrl->SetBkImage(L"file=" + ui::QuoteImageValue(imagePath) +
                              L" adaptive_dest_rect='true' halign='center' valign='center'");
    if (selected)
        ShowSelected();
    else
        ShowNormal();
}

void CThumbnailItemUI::ShowNormal() {
    FindChildren();
    if (imageCtrl != nullptr)
        imageCtrl->SetAttribute(L"bkcolor", L"");
    if (pageLabel != nullptr) {
        pageLabel->SetAttribute(L"bkcolor", L"");
        pageLabel->SetAttribute(L"normal_text_color", L"black");
    }
}

void CThumbnailItemUI::ShowSelected() {
    FindChildren();
    if (imageCtrl != nullptr)
        imageCtrl->SetAttribute(L"bkcolor", L"#ffc9c9c8");
    if (pageLabel != nullptr) {
        pageLabel->SetAttribute(L"bkcolor", L"#ff015ad9");
        pageLabel->SetAttribute(L"normal_text_color", L"white");
    }
}
