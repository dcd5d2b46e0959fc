/*
 * ShowFileInfo renders page 1 into a held cache folder and sets it as the view's background.
 * ShowCropImage takes the page size from that picture and selects the whole page. SetCropArea is
 * the only writer of cropArea, and it then updates the four edits and the frame. Edit changes run
 * UpdateCropBox and frame moves run UpdateCropEdits; both keep the area on the page and go back
 * through SetCropArea. The syncing flag is raised around every write the window makes itself, so
 * those writes' events return early instead of feeding back. SaveFile hands the current area to
 * PdfCropPages through SaveSingleFile.
 */
#include "ui/crop_wnd.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <utility>

#include "app/page_cache.h"
#include "app/text_util.h"
#include "kit/control/box.h"
#include "kit/control/button.h"
#include "kit/control/rich_edit.h"
#include "kit/image/image_attribute.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/render_pages.h"
#include "ui/draggable_control_ui.h"
#include "ui/msg_box.h"
#include "ui/page_view.h"

namespace {

const wchar_t kErrorTitle[] = L"错误提示";
const wchar_t kNoPicture[] = L"保存pdf图片失败";
const wchar_t kWidthLabel[] = L"PDF页面宽：";
const wchar_t kHeightLabel[] = L"PDF页面高：";

// The leading decimal number of an edit's text (white space and a sign allowed), 0 without one.
int LeadingNumber(const ui::RichEdit* edit) {
    if (edit == nullptr)
        return 0;
    const std::wstring text = edit->GetText();
    // wcstol stops at the first character that is not a digit, so "12px" gives 12 and "abc" gives
    // 0.
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    // The long is clamped because it may be wider than int, and an overflowing text gives LONG_MAX
    // or LONG_MIN.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void SetNumber(ui::RichEdit* edit, int value) {
    if (edit != nullptr)
        edit->SetText(IntToWString(value));
}

}  // namespace

std::wstring CCropWnd::GetLayoutFile() const {
    return L"cropWnd.xml";
}

void CCropWnd::OnInitWindow() {
    // The mode is set before CBaseWnd::OnInitWindow runs. With loadPages off, this window makes
    // its own page-1 picture.
    singleFile = true;
    acceptedKinds = kAcceptPdf;
    loadPages = false;

    imageCtrl = dynamic_cast<ui::Box*>(FindControl(L"image_ctrl"));
    cropXEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"crop_x_edit"));
    cropYEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"crop_y_edit"));
    cropHeightEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"crop_height_edit"));
    cropWidthEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"crop_width_edit"));
    pdfWidthLabel = dynamic_cast<ui::Label*>(FindControl(L"pdf_width_lbl"));
    pdfHeightLabel = dynamic_cast<ui::Label*>(FindControl(L"pdf_height_lbl"));
    fileListBox = FindControl(L"file_list_box");

    if (auto* button = dynamic_cast<ui::Button*>(FindControl(L"save_btn"))) {
        button->AttachClick([this](const ui::EventArgs&) {
            SaveFile();
            return true;
        });
    }
    // A missing edit is skipped. Text set while syncing is true is ignored by UpdateCropBox.
    for (ui::RichEdit* edit : {cropXEdit, cropYEdit, cropWidthEdit, cropHeightEdit}) {
        if (edit == nullptr)
            continue;
        edit->AttachTextChange([this](const ui::EventArgs&) {
            UpdateCropBox();
            return true;
        });
    }

    if (imageCtrl != nullptr) {
        // The frame is made in code, floated over the image box and hidden until a picture is
        // shown.
        cropFrame = new CDraggableControlUI(this);
        cropFrame->SetName(L"crop_frame");
        cropFrame->SetAttribute(L"float", L"true");
        cropFrame->SetAttribute(L"border_color", L"blue");
        cropFrame->SetAttribute(L"border_size", L"2");
        cropFrame->SetVisible(false);
        imageCtrl->AddItem(cropFrame);
        // Each move or resize of the frame feeds back into the area through UpdateCropEdits.
        cropFrame->AttachPosChanged([this](const ui::EventArgs&) { return UpdateCropEdits(); });
        // The picture is drawn centred: when the view moves or changes size the frame follows it.
        imageCtrl->AttachPosChanged([this](const ui::EventArgs&) {
            PlaceCropFrame();
            return true;
        });
    }
    CBaseWnd::OnInitWindow();
}

bool CCropWnd::ShowFileInfo(FileRecord& record) {
    CBaseWnd::ShowFileInfo(record);
    if (fileListBox != nullptr)
        fileListBox->SetVisible(true);
    if (uploadBox != nullptr)
        uploadBox->SetVisible(false);
    // Whatever happens below, the picture and the area of a file shown before are gone.
    ClearCropImage();

    // The hold is moved into pictureHold so the folder stays while the picture is shown. An empty
    // folder shows the same message as a failed render but returns true.
    HeldCacheFolder cache = HoldFileCacheFolder(record.path);
    if (cache.folder.empty()) {
        ShowMsgBox(this, kErrorTitle, kNoPicture);
        return true;
    }
    pictureHold = std::move(cache.hold);
    PageRenderOptions options;
    options.outDir = cache.folder;
    // Only page 1 is rendered, so front() is its picture.
    options.page = 1;
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(record.path, options);
    if (pictures.empty()) {
        ShowMsgBox(this, kErrorTitle, kNoPicture);
        return false;
    }
    ShowCropImage(pictures.front());
    return true;
}

void CCropWnd::ClearFile() {
    CBaseWnd::ClearFile();
    if (fileListBox != nullptr)
        fileListBox->SetVisible(false);
    if (uploadBox != nullptr)
        uploadBox->SetVisible(true);
    ClearCropImage();
}

void CCropWnd::ShowCropImage(const std::wstring& picturePath) {
    if (imageCtrl == nullptr)
        return;
    imageCtrl->SetBkImage(L"file=" + ui::QuoteImageValue(picturePath) + L" halign='center' valign='center'");
    // The picture's own size is the page's size in points, however large the view draws it.
    const ui::UiSize page = imageCtrl->GetBkImageSize();
    pictureWidth = page.cx;
    pictureHeight = page.cy;
    if (pdfWidthLabel != nullptr)
        pdfWidthLabel->SetText(kWidthLabel + IntToWString(pictureWidth));
    if (pdfHeightLabel != nullptr)
        pdfHeightLabel->SetText(kHeightLabel + IntToWString(pictureHeight));
    // A picture whose size reads as 0 is dropped, and the window goes back to the empty state.
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        ClearCropImage();
        return;
    }
    // The view may just have been shown: lay it out so the picture's place is known.
    ArrangeIfNeeded();
    if (cropFrame != nullptr)
        cropFrame->SetVisible(true);
    // The whole page is selected; for a 612 x 792 picture the edits read 0, 0, 612, 792. No
    // UpdateCropBox runs, because SetCropArea writes under syncing.
    SetCropArea({0, 0, pictureWidth, pictureHeight});
}

void CCropWnd::ClearCropImage() {
    pictureWidth = 0;
    pictureHeight = 0;
    cropArea = {};
    if (imageCtrl != nullptr)
        imageCtrl->SetBkImage(L"");
    // Released only after the view's background has been emptied.
    pictureHold.reset();
    if (cropFrame != nullptr)
        cropFrame->SetVisible(false);
    // The edits are emptied while syncing, so UpdateCropBox ignores them.
    syncing = true;
    for (ui::RichEdit* edit : {cropXEdit, cropYEdit, cropWidthEdit, cropHeightEdit}) {
        if (edit != nullptr)
            edit->SetText(L"");
    }
    syncing = false;
    if (pdfWidthLabel != nullptr)
        pdfWidthLabel->SetText(kWidthLabel);
    if (pdfHeightLabel != nullptr)
        pdfHeightLabel->SetText(kHeightLabel);
}

void CCropWnd::SetCropArea(const ui::UiRect& area) {
    cropArea = area;
    // The earlier value is restored, not cleared, so a call made inside another synced step leaves
    // the flag raised for that step.
    const bool wasSyncing = syncing;
    syncing = true;
    SetNumber(cropXEdit, area.left);
    SetNumber(cropYEdit, area.top);
    SetNumber(cropWidthEdit, area.Width());
    SetNumber(cropHeightEdit, area.Height());
    syncing = wasSyncing;
    PlaceCropFrame();
}

void CCropWnd::PlaceCropFrame() {
    // An empty area means no picture is shown, so nothing is placed.
    if (cropFrame == nullptr || imageCtrl == nullptr || cropArea.IsEmpty())
        return;
    const PageView view = MeasurePageView(*imageCtrl);
    // A view not shown yet has no geometry; the image box's position event places the frame later.
    if (!view.IsShown())
        return;
    const bool wasSyncing = syncing;
    // PlaceAt fires the frame's position event; syncing makes UpdateCropEdits return at once.
    syncing = true;
    cropFrame->PlaceAt(view.ToWindow(cropArea));
    syncing = wasSyncing;
}

ui::UiRect CCropWnd::ReadEdits() const {
    const int x = LeadingNumber(cropXEdit);
    const int y = LeadingNumber(cropYEdit);
    const int width = LeadingNumber(cropWidthEdit);
    const int height = LeadingNumber(cropHeightEdit);
    // Kept apart from the sums so huge values cannot overflow them.
    return {x, y, static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, INT_MAX)),
            static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, INT_MAX))};
}

bool CCropWnd::EditsGiveArea() const {
    const ui::UiRect typed = ReadEdits();
    // The area may run past the right or bottom edge; only its start must lie on the page. With a
    // page 612 wide, x 600 and width 50 pass, and UpdateCropBox cuts the width to 12.
    return pictureWidth > 0 && typed.left >= 0 && typed.top >= 0 && typed.left < pictureWidth &&
           typed.top < pictureHeight && typed.Width() >= 1 && typed.Height() >= 1;
}

void CCropWnd::UpdateCropBox() {
    // Ignores text the window writes itself, and values that give no area.
    if (syncing || !EditsGiveArea())
        return;
    ui::UiRect area = ReadEdits();
    area.right = std::min(area.right, pictureWidth);
    area.bottom = std::min(area.bottom, pictureHeight);
    SetCropArea(area);
}

bool CCropWnd::UpdateCropEdits() {
    if (syncing || cropFrame == nullptr || imageCtrl == nullptr || pictureWidth <= 0)
        return true;
    const PageView view = MeasurePageView(*imageCtrl);
    if (!view.IsShown())
        return true;
    // The frame's rectangle in the window, turned into page points.
    ui::UiRect area = view.ToPage(cropFrame->GetRect());
    if (cropFrame->GetDragMode() == DragZone::Move) {
        // A moved frame keeps its size and stops at the page's edges.
        const int width = std::clamp(area.Width(), 1, pictureWidth);
        const int height = std::clamp(area.Height(), 1, pictureHeight);
        // Example on a 612-point page: a 100-wide frame dropped at left -20 becomes 0 to 100.
        area.left = std::clamp(area.left, 0, pictureWidth - width);
        area.top = std::clamp(area.top, 0, pictureHeight - height);
        area.right = area.left + width;
        area.bottom = area.top + height;
    } else {
        // An edge dragged past the page stops at its border.
        area.left = std::clamp(area.left, 0, pictureWidth - 1);
        area.top = std::clamp(area.top, 0, pictureHeight - 1);
        area.right = std::clamp(area.right, area.left + 1, pictureWidth);
        area.bottom = std::clamp(area.bottom, area.top + 1, pictureHeight);
    }
    SetCropArea(area);
    return true;
}

void CCropWnd::SaveFile() {
    // The checks run only when a file is held. Without one, SaveSingleFile shows its missing-file
    // message itself.
    if (!files.empty()) {
        if (pictureWidth <= 0) {
            ShowMsgBox(this, kErrorTitle, kNoPicture);
            return;
        }
        if (!EditsGiveArea()) {
            ShowMsgBox(this, kErrorTitle, L"请设置有效的剪裁区域");
            return;
        }
    }
    // The rectangle is copied into the operation by value, so the save uses the area as it was
    // when it started.
    const CropRect rect{cropArea.left, cropArea.top, cropArea.right, cropArea.bottom};
    SaveSingleFile(L"请选择要剪裁的PDF文件", L"剪裁PDF", L"_crop.pdf",
                   [rect](const std::wstring& input, const std::wstring& output) {
                       return PdfCropPages(input, output, &rect);
                   });
}
