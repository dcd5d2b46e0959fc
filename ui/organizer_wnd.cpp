/*
 * Drives the page organizer. Pages appear as items of a virtual list that asks this window to
 * create and fill each item, copying entries from the shared pages under pagesMutex. pendingLoads
 * counts files whose pages are still loading: it rises when a file is added or shown and falls as
 * each load reports back. That count decides whether the progress bar stays up and whether saving
 * may start. A file whose load brings no pages is taken off the list again, and saving writes the
 * entries in their current order to a new PDF.
 */
#include "ui/organizer_wnd.h"

#include <vector>

#include "app/file_util.h"
#include "kit/control/progress.h"
#include "kit/control/virtual_list_box.h"
#include "kit/window/global_manager.h"
#include "pdf/ops/organize_pages.h"
#include "ui/click_binding.h"
#include "ui/msg_box.h"
#include "ui/pdf_item_ui.h"

namespace {

const wchar_t kErrorTitle[] = L"错误提示";

}  // namespace

std::wstring COrganizerWnd::GetLayoutFile() const {
    return L"organizerWnd.xml";
}

void COrganizerWnd::OnInitWindow() {
    loadPages = true;
    pdfList = dynamic_cast<ui::VirtualListBox*>(FindControl(L"pdflist"));
    if (pdfList != nullptr)
        pdfList->SetDataProvider(this);
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

ui::Control* COrganizerWnd::CreateItemControl(ui::VirtualListBox* listBox) {
    if (listBox == nullptr)
        return nullptr;
    // The unique_ptr frees the item if its layout fails to load; release hands it over only on
    // success.
    auto item = std::make_unique<CPdfItemUI>(listBox->GetWindow());
    if (!ui::GlobalManager::Instance().FillBox(item.get(), L"pelzorvin/pdfitem.xml"))
        return nullptr;
    return item.release();
}

bool COrganizerWnd::FillItemControl(ui::Control* control, size_t index) {
    auto* item = dynamic_cast<CPdfItemUI*>(control);
    if (item == nullptr)
        return false;
    PageRecord entry;
    {
        // The entry is copied under the lock and used after it is released.
        std::lock_guard<std::mutex> lock(pagesMutex);
        if (index >= pages.size())
            return false;
        entry = pages[index];
    }
    // An image input's entry shows the user's own file; its turned copies go into the cache.
    const bool userPicture = entry.fileIndex >= 0 && static_cast<size_t>(entry.fileIndex) < files.size() &&
                             files[static_cast<size_t>(entry.fileIndex)].path == entry.imagePath;
    item->SetPageInfo(entry, index, userPicture);
    return true;
}

void COrganizerWnd::ShowLoading() {
    if (progress != nullptr) {
        progress->SetVisible(true);
        if (progress->GetValue() != 0)
            progress->SetValue(0);
    }
    if (pdfList != nullptr) {
        pdfList->SetVisible(true);
        SetLoadingImage(pdfList);
    }
}

bool COrganizerWnd::ShowFileInfo(FileRecord& record) {
    ShowLoading();
    // Each shown file counts as a pending load until its pictures report back.
    ++pendingLoads;
    CBaseWnd::ShowFileInfo(record);
    if (uploadBox != nullptr)
        uploadBox->SetVisible(false);
    return true;
}

void COrganizerWnd::OnFileAdded(int insertIndex, const std::wstring& path) {
    (void)insertIndex;
    (void)path;
    if (fileBox != nullptr)
        fileBox->SetVisible(true);
    ShowLoading();
    ++pendingLoads;
    if (uploadBox != nullptr)
        uploadBox->SetVisible(false);
}

void COrganizerWnd::OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path,
                                       const std::wstring& error, const std::vector<std::wstring>& pictures) {
    // Never drops below zero, even for a report with no matching count.
    if (pendingLoads > 0)
        --pendingLoads;
    if (pdfList != nullptr) {
        pdfList->SetBkImage(L"");
        pdfList->SetVisible(true);
    }
    // The bar hides only once every pending load has answered.
    if (progress != nullptr && pendingLoads == 0)
        progress->SetVisible(false);
    std::wstring message = error;
    // An empty error with no pictures still counts as a failure, with a default message.
    if (message.empty() && pictures.empty())
        message = L"PDF页面加载失败，请检查文件是否正确！";
    if (!message.empty()) {
        // The file brought no page: off the list again, so files and entries stay in step.
        RemoveFileAt(static_cast<size_t>(fileIndex));
        // Removing the last file resets the whole window through ClearFile.
        if (files.empty())
            ClearFile();
        ShowMsgBox(this, kErrorTitle, message);
        return;
    }
    CBaseWnd::OnPageImagesLoaded(insertIndex, fileIndex, path, error, pictures);
    // Shown again after the base handler while other files are still loading.
    if (progress != nullptr && pendingLoads > 0)
        progress->SetVisible(true);
}

void COrganizerWnd::ClearFile() {
    if (pdfList != nullptr)
        pdfList->SetVisible(false);
    // After clearing, no load is awaited any more.
    pendingLoads = 0;
    CBaseWnd::ClearFile();
}

void COrganizerWnd::SaveFile() {
    if (!CheckFileChosen(L"请选择要编辑的PDF文件"))
        return;
    // Saving waits for every load, so the entries are complete.
    if (pendingLoads > 0) {
        ShowMsgBox(this, kErrorTitle, L"页面还在加载中，请稍后再保存");
        return;
    }
    const std::vector<PageRecord> entries = GetPages();
    if (entries.empty()) {
        ShowMsgBox(this, kErrorTitle, L"没有要导出的PDF页面");
        return;
    }
    const std::wstring output = AskSavePath(L"保存PDF", L"_organizer.pdf");
    if (output.empty())
        return;
    PostOperationReport(1);
    // The entries are written together with the current file paths they were built from.
    ShowSaveResult(PdfOrganizePages(output, FilePaths(), entries), L"编辑PDF", output);
}
