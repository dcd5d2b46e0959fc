#pragma once
// The tool window of the "PDF多功能工具" card: one PDF shown as a list of page pictures ("pdflist",
// a virtual list over the window's own file and page model, one CPdfItemUI per row in view),
// edited page by page (preview, insert further PDFs or pictures, move, turn, delete) and saved
// as a new PDF with the pages in list order and their turns. Page pictures are made on MiscThread
// through the model. UI thread only.

#include <string>

#include "ui/base_wnd.h"

namespace ui {
class VirtualListBox;
}

class COrganizerWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

    void ClearFile() override;
    bool ShowFileInfo(FileRecord& record) override;

    ui::Control* CreateItemControl(ui::VirtualListBox* listBox) override;
    // Copies entry `index` under the page list's lock and fills the item outside it.
    bool FillItemControl(ui::Control* control, size_t index) override;
    // A file that brought no page picture (an error text, or nothing rendered) is reported and
    // taken off the list again; the entries already there stay.
    void OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path, const std::wstring& error,
                            const std::vector<std::wstring>& pictures) override;
    void OnFileAdded(int insertIndex, const std::wstring& path) override;

    void SaveFile();

protected:
    void OnInitWindow() override;

private:
    // The progress bar from 0 and the list with the loading picture, in place of the upload area.
    void ShowLoading();

    ui::VirtualListBox* pdfList = nullptr;
    // Files whose pictures are still on their way: saving then would drop their pages.
    int pendingLoads = 0;
};
