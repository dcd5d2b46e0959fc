/*
 * Edits one PDF by placing pictures on its pages and stamping them into a new file. The virtual
 * list shows page thumbnails copied from pages under pagesMutex, and selecting one renders that
 * page into the image control. Each PlacedImage keeps its rectangle in page points. Frames exist
 * only for the page shown and are positioned through a PageView measured on the image control, and
 * user drags are written back through the same view. The placingFrames flag separates the window's
 * own moves from the user's, so placing a frame never rewrites its rectangle. ClearFile drops
 * every placed picture together with the document.
 */
#include "ui/pdf_view_wnd.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>

#include <unistd.h>

#include "app/data_paths.h"
#include "app/dialogs.h"
#include "app/file_util.h"
#include "app/page_cache.h"
#include "app/png_util.h"
#include "app/text_util.h"
#include "kit/control/box.h"
#include "kit/control/button.h"
#include "kit/control/progress.h"
#include "kit/control/virtual_list_box.h"
#include "kit/image/image_attribute.h"
#include "kit/window/global_manager.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/picture_check.h"
#include "pdf/ops/render_pages.h"
#include "ui/draggable_control_ui.h"
#include "ui/msg_box.h"
#include "ui/page_view.h"
#include "ui/thumbnail_item_ui.h"

namespace {

const wchar_t kErrorTitle[] = L"错误提示";
const wchar_t kPageFailed[] = L"打开PDF失败";

void SetShown(ui::Control* control, bool visible) {
    if (control != nullptr)
        control->SetVisible(visible);
}

// A picture's own size in points (one pixel a point, as the page pictures), shrunk to fit the
// page keeping its proportions so that every edge of its frame can be reached.
ui::UiSize FitOnPage(ui::UiSize picture, ui::UiSize page) {
    // The scale is capped at 1, so small pictures keep their size. For example, a 1200x600 picture
    // on a 600x800 page gives min(1, 0.5, 1.333) = 0.5, which makes it 600x300. Each edge stays at
    // least 1 after rounding.
    const double scale = std::min({1.0, static_cast<double>(page.cx) / picture.cx,
                                   static_cast<double>(page.cy) / picture.cy});
    return {std::max(1, static_cast<int>(std::lround(picture.cx * scale))),
            std::max(1, static_cast<int>(std::lround(picture.cy * scale)))};
}

}  // namespace

std::wstring CPdfViewWnd::GetLayoutFile() const {
    return L"pdfViewWnd.xml";
}

ui::Control* CPdfViewWnd::CreateCustomControl(const std::wstring& className) {
    if (className == L"DragControl")
        return new CDraggableControlUI(this);
    return nullptr;
}

void CPdfViewWnd::OnInitWindow() {
    // -1 means no page is shown; AddImage and OnPageSelected test for it.
    currentPage = -1;
    loadPages = true;
    renderWidth = 400;
    renderHeight = 400;

    loadingCtrl = FindControl(L"loading_ctrl");
    SetLoadingImage(loadingCtrl);
    pdfList = dynamic_cast<ui::VirtualListBox*>(FindControl(L"pdflist"));
    if (pdfList != nullptr) {
        pdfList->SetDataProvider(this);
        pdfList->AttachSelect([this](const ui::EventArgs& args) {
            // A select event carrying kInvalidIndex is ignored, so ShowPageImage is never asked
            // for an invalid page.
            if (args.wParam != ui::kInvalidIndex)
                OnPageSelected(static_cast<int>(args.wParam));
            return true;
        });
    }
    imageCtrl = dynamic_cast<ui::Box*>(FindControl(L"image_ctrl"));
    if (imageCtrl != nullptr) {
        // The page is drawn centred: when the view moves or changes size the frames follow it.
        imageCtrl->AttachPosChanged([this](const ui::EventArgs&) {
            PlaceFrames();
            return true;
        });
    }
    pdfBox = FindControl(L"pdf_box");
    toolbarBox = FindControl(L"toolbar_box");

    const std::pair<const wchar_t*, std::function<void()>> clicks[] = {
        {L"add_img_btn", [this] { AddImage(false); }},
        {L"add_sign_btn", [this] { AddImage(true); }},
        {L"save_btn", [this] { SavePdf(); }},
    };
    for (const auto& [name, action] : clicks) {
        if (auto* button = dynamic_cast<ui::Button*>(FindControl(name))) {
            // The std::function is copied into the handler because the clicks array ends with this
            // method. A button that is not found is skipped.
            button->AttachClick([action = action](const ui::EventArgs&) {
                action();
                return true;
            });
        }
    }
    CBaseWnd::OnInitWindow();
}

// ---- the page list

ui::Control* CPdfViewWnd::CreateItemControl(ui::VirtualListBox* listBox) {
    // Falls back to this window as the owner when no list box is given.
    auto* item = new CThumbnailItemUI(listBox != nullptr ? listBox->GetWindow() : this);
    ui::GlobalManager::Instance().FillBox(item, L"pelzorvin/thumbnailItem.xml");
    return item;
}

bool CPdfViewWnd::FillItemControl(ui::Control* control, size_t index) {
    auto* item = dynamic_cast<CThumbnailItemUI*>(control);
    if (item == nullptr)
        return false;
    PageRecord page;
    {
        // A copy under the lock: the worker inserts entries, and no control is touched while held.
        std::lock_guard<std::mutex> lock(pagesMutex);
        // An index past the entries fails the fill instead of reading outside the vector.
        if (index >= pages.size())
            return false;
        page = pages[index];
    }
    item->SetThumbnail(static_cast<int>(index), page, page.selected);
    return true;
}

bool CPdfViewWnd::ShowFileInfo(FileRecord& record) {
    if (progress != nullptr) {
        progress->SetVisible(true);
        // The bar is reset to 0 before the base starts loading, so it does not show the previous
        // file's value.
        progress->SetValue(0);
    }
    SetShown(loadingCtrl, true);
    SetShown(uploadBox, false);
    return CBaseWnd::ShowFileInfo(record);
}

void CPdfViewWnd::OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path,
                                     const std::wstring& error, const std::vector<std::wstring>& pictures) {
    if (!error.empty()) {
        SetShown(loadingCtrl, false);
        SetShown(progress, false);
        // On an error the base is not called, so no pages are added, and only the loading
        // indicators are hidden.
        ShowMsgBox(this, kErrorTitle, error);
        return;
    }
    CBaseWnd::OnPageImagesLoaded(insertIndex, fileIndex, path, error, pictures);
    // Rendered pages mean the document opened; its content's digest names its picture folder.
    documentMd5 = FileMd5(path);
    // Without the digest no cache folder can be named for ShowPageImage, so this counts as an open
    // failure just as no pictures would.
    if (pictures.empty() || documentMd5.empty()) {
        SetShown(loadingCtrl, false);
        ShowMsgBox(this, kErrorTitle, L"PDF文件打开失败");
        return;
    }
    // The first load marks thumbnail 0 as selected and refreshes the list so it shows the selected
    // look.
    if (!IsItemSelected(0)) {
        SetItemSelected(0, true);
        if (pdfList != nullptr)
            pdfList->Refresh();
    }
    SetShown(pdfBox, true);
    SetShown(toolbarBox, true);
    SetShown(progress, false);
    SetShown(loadingCtrl, false);
    SetShown(uploadBox, false);
    ShowPageImage(0);
}

void CPdfViewWnd::OnPageSelected(int page) {
    if (page == currentPage)
        return;
    // Both thumbnails redraw: the old one loses the selected look, the new one takes it.
    if (currentPage >= 0)
        EmitDataChanged(static_cast<size_t>(currentPage), static_cast<size_t>(currentPage));
    EmitDataChanged(static_cast<size_t>(page), static_cast<size_t>(page));
    ShowPageImage(page);
}

// ---- the page and its pictures

void CPdfViewWnd::ShowPageImage(int page) {
    // The rectangles follow every drag, so the frames can simply go.
    RemoveFrames();
    currentPage = page;
    if (imageCtrl == nullptr)
        return;
    // Cleared first, so a failed render leaves an empty view and not the previous page's picture.
    imageCtrl->SetBkImage(L"");
    const std::wstring folder = documentMd5.empty() ? std::wstring() : GetPageCacheFolder(documentMd5);
    if (folder.empty() || files.empty()) {
        ShowMsgBox(this, kErrorTitle, kPageFailed);
        return;
    }
    PageRenderOptions options;
    options.outDir = folder;
    // The renderer counts pages from 1: index 2 renders page 3. Only the first file is rendered,
    // and only the first returned picture is shown.
    options.page = page + 1;
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(files.front().path, options);
    if (pictures.empty()) {
        ShowMsgBox(this, kErrorTitle, kPageFailed);
        return;
    }
    imageCtrl->SetBkImage(L"file=" + ui::QuoteImageValue(pictures.front()) + L" halign='center' valign='center'");
    // The view may just have been shown: lay it out so the picture's place is known.
    ArrangeIfNeeded();
    for (PlacedImage& placed : placedImages) {
        // Only this page's pictures get frames; the others keep their rectangles and a null
        // control.
        if (placed.pageIndex == page)
            MakeFrame(placed);
    }
}

void CPdfViewWnd::MakeFrame(PlacedImage& placed) {
    auto* frame = new CDraggableControlUI(this);
    frame->SetImage(placed.imagePath);
    frame->SetAttribute(L"float", L"true");
    frame->SetAttribute(L"border_color", L"blue");
    frame->SetAttribute(L"border_size", L"1");
    // After a successful AddItem the image control holds the frame and the PlacedImage only points
    // to it. On failure the picture keeps its rectangle without a frame.
    if (!imageCtrl->AddItem(frame)) {
        delete frame;
        return;
    }
    placed.control = frame;
    frame->AttachPosChanged([this, frame](const ui::EventArgs&) {
        OnFrameMoved(frame);
        return true;
    });
    const PageView view = MeasurePageView(*imageCtrl);
    // PlaceAt raises the position event, and the flag makes OnFrameMoved ignore it, so the page
    // rectangle is not converted back and overwritten.
    placingFrames = true;
    frame->PlaceAt(view.ToWindow(placed.pageRect));
    placingFrames = false;
}

void CPdfViewWnd::PlaceFrames() {
    if (imageCtrl == nullptr)
        return;
    const PageView view = MeasurePageView(*imageCtrl);
    // While the view reports the page as not shown, the frames stay where they are.
    if (!view.IsShown())
        return;
    placingFrames = true;
    for (PlacedImage& placed : placedImages) {
        if (placed.control != nullptr)
            placed.control->PlaceAt(view.ToWindow(placed.pageRect));
    }
    placingFrames = false;
}

void CPdfViewWnd::OnFrameMoved(const CDraggableControlUI* frame) {
    if (placingFrames || imageCtrl == nullptr)
        return;
    const PageView view = MeasurePageView(*imageCtrl);
    if (!view.IsShown())
        return;
    for (PlacedImage& placed : placedImages) {
        if (placed.control == frame)
            placed.pageRect = view.ToPage(frame->GetRect());
    }
}

void CPdfViewWnd::RemoveFrames() {
    for (PlacedImage& placed : placedImages) {
        if (placed.control == nullptr)
            continue;
        if (imageCtrl != nullptr)
            imageCtrl->RemoveItem(placed.control);
        // Only the control pointer is cleared; the rectangle stays, so MakeFrame can rebuild the
        // frame when the page is shown again.
        placed.control = nullptr;
    }
}

void CPdfViewWnd::AddImage(bool signature) {
    // A shown page, a loaded file and a drawn view are needed, since the first size is fitted to
    // the page as drawn.
    if (imageCtrl == nullptr || currentPage < 0 || files.empty())
        return;
    const PageView view = MeasurePageView(*imageCtrl);
    if (!view.IsShown())
        return;
    const FileFilterList filter =
        signature ? FileFilterList{{L"图片文件 (*.png)", L"*.png;"}}
                  : FileFilterList{{L"图片文件 (*.bmp;*.png;*.jpg;*.jpeg;*.gif)", L"*.bmp;*.png;*.jpg;*.jpeg;*.gif;"}};
    const std::wstring chosen = OpenFileDialog(this, filter, L"选择图片文件");
    if (chosen.empty())
        return;
    std::wstring picture = chosen;
    if (signature) {
        // The signature's paper colour becomes transparent; a picture that cannot be made so
        // is placed as it is.
        const std::wstring target = MakeTempFilePath(L"png");
        if (!target.empty()) {
            if (RemoveImageBackground(chosen, target)) {
                picture = target;
                temporaryPictures.push_back(target);
            } else {
                ::unlink(WideToUtf8(target).c_str());
            }
        }
    }
    PlacedImage placed;
    placed.pageIndex = currentPage;
    placed.imagePath = picture;
    // Its own size tells the frame's first size: measured on a frame not yet in the page.
    CDraggableControlUI probe(this);
    probe.SetImage(picture);
    const ui::UiSize natural = probe.GetNaturalSize();
    if (natural.cx <= 0 || natural.cy <= 0) {
        ShowMsgBox(this, kErrorTitle, L"图片文件读取失败");
        return;
    }
    const ui::UiSize size = FitOnPage(natural, view.page);
    // The new picture starts at the page's top-left corner, at 0,0 in page points.
    placed.pageRect = {0, 0, size.cx, size.cy};
    placedImages.push_back(placed);
    // Uses the stored element, so the frame pointer lands in the vector and not in the local copy.
    MakeFrame(placedImages.back());
}

CPdfViewWnd::~CPdfViewWnd() { RemoveTemporaryPictures(); }

void CPdfViewWnd::RemoveTemporaryPictures() {
    for (const std::wstring& picture : temporaryPictures)
        ::unlink(WideToUtf8(picture).c_str());
    temporaryPictures.clear();
}

void CPdfViewWnd::ClearFile() {
    // Frames are taken down before the records go, while their control pointers can still be
    // reached.
    RemoveFrames();
    placedImages.clear();
    RemoveTemporaryPictures();
    currentPage = -1;
    documentMd5.clear();
    if (imageCtrl != nullptr)
        imageCtrl->SetBkImage(L"");
    // The base clear runs after the window's own state, and then the page areas are hidden.
    CBaseWnd::ClearFile();
    SetShown(pdfBox, false);
    SetShown(toolbarBox, false);
    SetShown(loadingCtrl, false);
}

// ---- saving

void CPdfViewWnd::SavePdf() {
    if (!CheckFileChosen(L"请选择要编辑的PDF文件"))
        return;
    for (const PlacedImage& placed : placedImages) {
        // Every picture is checked before the save dialog opens, so one oversized picture stops
        // the save with nothing asked.
        if (!PictureFitsBudget(placed.imagePath)) {
            ShowMsgBox(this, kErrorTitle, L"图片过大，无法处理");
            return;
        }
    }
    const std::wstring output = AskSavePath(L"编辑PDF", L"_编辑.pdf");
    if (output.empty())
        return;
    std::vector<ImagePlacement> placements;
    placements.reserve(placedImages.size());
    for (const PlacedImage& placed : placedImages) {
        const ui::UiRect& r = placed.pageRect;
        // Pages go out 1-based, with the rectangle as left, top, width and height in page points:
        // {10,20,110,70} on index 0 becomes page 1 at 10,20, size 100x50.
        placements.push_back({placed.imagePath, placed.pageIndex + 1, r.left, r.top, r.Width(), r.Height()});
    }
    PostOperationReport(1);
    // Only the first file is stamped.
    ShowSaveResult(PdfInsertImages(files.front().path, placements, output), L"保存PDF", output);
}
