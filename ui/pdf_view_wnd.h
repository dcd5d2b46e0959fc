#pragma once
// The tool window of the "添加图片" card: one PDF, a column of page thumbnails, the chosen page
// shown large, pictures and signatures (background made transparent) placed on it in frames the
// user drags and resizes, and a save that stamps every picture where it was left. Each
// picture's rectangle is kept in page points, relative to the page picture, so turning pages or
// resizing the window puts its frame back where it was and the saved place is the shown one.
// UI thread only.

#include <string>
#include <vector>

#include "kit/base/geometry.h"
#include "ui/base_wnd.h"

namespace ui {
class Box;
class VirtualListBox;
}  // namespace ui

class CDraggableControlUI;

// One picture added to a page.
struct PlacedImage {
    int pageIndex = 0;                        // 0-based page
    std::wstring imagePath;                   // the picture shown and stamped
    CDraggableControlUI* control = nullptr;   // its frame while its page is shown; not owned
    ui::UiRect pageRect;                      // where it lies, page points from the top-left corner
};

class CPdfViewWnd : public CBaseWnd {
public:
    CPdfViewWnd() = default;
    // Removes the window's temporary pictures.
    ~CPdfViewWnd() override;

    std::wstring GetLayoutFile() const override;
    ui::Control* CreateCustomControl(const std::wstring& className) override;

    // ---- the page list's data source
    ui::Control* CreateItemControl(ui::VirtualListBox* listBox) override;
    bool FillItemControl(ui::Control* control, size_t index) override;
    void OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path, const std::wstring& error,
                            const std::vector<std::wstring>& pictures) override;

    bool ShowFileInfo(FileRecord& record) override;
    // Also drops every picture placed (and the temporary copies made of signatures), the page
    // shown and the document's identity: nothing placed on one file is ever stamped on another.
    void ClearFile() override;

    // Shows page `page` (0-based) with its pictures.
    void ShowPageImage(int page);
    // Lets the user pick a picture (a signature: a PNG whose background is made transparent)
    // and puts it at the top-left corner of the page shown. Nothing while no page is shown.
    void AddImage(bool signature);
    // Asks for the output and stamps every picture.
    void SavePdf();

    int GetCurrentPage() const { return currentPage; }
    // The page view "image_ctrl" (the thumbnails hold controls of that name too).
    ui::Box* GetPageView() const { return imageCtrl; }
    const std::vector<PlacedImage>& GetPlacedImages() const { return placedImages; }

protected:
    void OnInitWindow() override;

private:
    // The page list selected `page`.
    void OnPageSelected(int page);
    // Makes the frame of `placed` over the page shown.
    void MakeFrame(PlacedImage& placed);
    // Puts the frames of the page shown where their pictures lie on the page as drawn now.
    void PlaceFrames();
    // The user moved or resized `frame`: its picture's rectangle follows.
    void OnFrameMoved(const CDraggableControlUI* frame);
    // Takes every frame down (their rectangles stay).
    void RemoveFrames();
    // Hides the page view and shows `text` in a box when `text` is not empty.
    void ShowPageFailure(const std::wstring& text);
    void RemoveTemporaryPictures();

    std::vector<PlacedImage> placedImages;
    // The signatures' transparent copies this window made in the cache.
    std::vector<std::wstring> temporaryPictures;
    int currentPage = -1;
    std::string documentMd5;
    ui::Control* loadingCtrl = nullptr;
    ui::VirtualListBox* pdfList = nullptr;
    ui::Box* imageCtrl = nullptr;
    ui::Control* pdfBox = nullptr;
    ui::Control* toolbarBox = nullptr;
    // Set while the window places frames itself, so only the user's drags move a picture.
    bool placingFrames = false;
};
