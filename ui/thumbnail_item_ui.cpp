/*
 * Draws one page thumbnail in the page list. SetThumbnail sets its 1-based number, its picture and
 * the normal or selected look. The child controls are looked up once on first use, because a fill
 * or a restyle can come before any other setup.
 */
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
    // Every fill sets the look explicitly, so a reused item does not keep the previous entry's
    // selected colours.
    if (selected)
        ShowSelected();
    else
        ShowNormal();
}

void CThumbnailItemUI::ShowNormal() {
    ApplyLook(L"", L"", L"black");
}

void CThumbnailItemUI::ShowSelected() {
    ApplyLook(L"#ffc9c9c8", L"#ff015ad9", L"white");
}

void CThumbnailItemUI::ApplyLook(const wchar_t* imageColor, const wchar_t* labelColor, const wchar_t* textColor) {
    // Looks the children up here too, since ShowNormal and ShowSelected can be called without
    // SetThumbnail.
    FindChildren();
    if (imageCtrl != nullptr)
        imageCtrl->SetAttribute(L"bkcolor", imageColor);
    if (pageLabel != nullptr) {
        pageLabel->SetAttribute(L"bkcolor", labelColor);
        pageLabel->SetAttribute(L"normal_text_color", textColor);
    }
}
