#pragma once
// The tool window of the "剪裁" card: one PDF, the picture of its first page with a blue frame
// over it, four edits for the frame's position and size, and a save that cuts every page to that
// area. One rectangle in page points is the truth; the frame and the edits are two views of it,
// kept in step both ways. UI thread only.

#include <string>

#include "kit/base/geometry.h"
#include "ui/base_wnd.h"

namespace ui {
class Box;
class RichEdit;
}  // namespace ui

class CDraggableControlUI;

class CCropWnd : public CBaseWnd {
public:
    CCropWnd() = default;

    std::wstring GetLayoutFile() const override;
    void ClearFile() override;
    // Shows the file and the picture of its first page with the frame over all of it. False
    // (after "保存pdf图片失败") when that picture cannot be made.
    bool ShowFileInfo(FileRecord& record) override;

    // Shows `picturePath` (the first page at one pixel per point) and selects the whole page.
    void ShowCropImage(const std::wstring& picturePath);
    // The edits changed: the area they give, cut at the page's right and bottom edges, becomes
    // the crop area. Values that give no area on the page leave it as it was.
    void UpdateCropBox();
    // The frame moved or was resized: it becomes the crop area, kept on the page (a moved frame
    // keeps its size and stops at the page's edges, a dragged edge stops at the border). True.
    bool UpdateCropEdits();

    // The crop area in page points; empty while no page picture is shown.
    const ui::UiRect& GetCropArea() const { return cropArea; }

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
    // Makes `area` (already inside the page) the crop area and shows it in the edits and the frame.
    void SetCropArea(const ui::UiRect& area);
    // Places the frame over the crop area where the picture is drawn now.
    void PlaceCropFrame();
    // No picture: the picture, the area, the edits and the size labels are emptied.
    void ClearCropImage();
    // The four edits as x, y, width and height (the leading number of each text, 0 without).
    ui::UiRect ReadEdits() const;
    // True when the edits give an area of at least 1 x 1 point starting on the page.
    bool EditsGiveArea() const;

    ui::Box* imageCtrl = nullptr;
    ui::RichEdit* cropXEdit = nullptr;
    ui::RichEdit* cropYEdit = nullptr;
    ui::RichEdit* cropWidthEdit = nullptr;
    ui::RichEdit* cropHeightEdit = nullptr;
    ui::Label* pdfWidthLabel = nullptr;
    ui::Label* pdfHeightLabel = nullptr;
    ui::Control* fileListBox = nullptr;
    CDraggableControlUI* cropFrame = nullptr;

    // Keeps the page picture's cache folder while the picture is shown.
    CacheHold pictureHold;
    // The page picture's own size: the page in points; 0 while no picture is shown.
    int pictureWidth = 0;
    int pictureHeight = 0;
    ui::UiRect cropArea;
    // Set while the window itself writes the edits or places the frame, so their change events
    // do not feed back into the area half-way.
    bool syncing = false;
};
