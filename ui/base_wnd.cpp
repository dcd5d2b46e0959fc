/*
 * Base window for the file tools. OnInitWindow binds the layout's controls by name; each is
 * optional and stays null when absent. Files come in through a dialog or a drop filtered by
 * acceptedKinds, and the list box rows are kept index for index with `files`, which the delete,
 * move and sort methods depend on. With singleFile the window holds one file, and a name and
 * description box replaces the drop area. SaveSingleFile and SaveIntoFolder chain the save
 * helpers: check that a file is chosen, ask for a destination, post a usage report, run the
 * caller's operation and report the result.
 */
#include "ui/base_wnd.h"

#include <numeric>
#include <utility>

#include "account/account_requests.h"
#include "app/dialogs.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "app/thread_ids.h"
#include "kit/control/button.h"
#include "kit/control/combo.h"
#include "kit/control/link.h"
#include "kit/control/list_box.h"
#include "kit/control/progress.h"
#include "kit/thread/thread_manager.h"
#include "ui/file_list_item_ui.h"
#include "ui/msg_box.h"

namespace {

// Title of every error box this window shows.
const wchar_t kErrorTitle[] = L"错误提示";

// The sort orders of "sort_combo", by index.
const wchar_t* const kSortOrders[] = {
    L"按添加顺序排序", L"按文件名顺序排序", L"按文件名倒序排序", L"按文件日期顺序排序", L"按文件日期倒序排序",
};

// Chooses by the exact value of acceptedKinds: images only, PDF and images, and any other value
// gets the PDF-only title. With several files allowed, a note that multiple selection is possible
// is appended.
std::wstring SelectDialogTitle(int acceptedKinds, bool singleFile) {
    const wchar_t* title = acceptedKinds == kAcceptImages          ? L"选择图片文件"
                           : acceptedKinds == kAcceptPdfAndImages ? L"选择图片,PDF文件"
                                                                   : L"选择PDF文件";
    return singleFile ? std::wstring(title) : std::wstring(title) + L"，可多选";
}

// Binds a click of the button named `name`, when the layout has one.
void BindClick(ui::Window& window, const wchar_t* name, std::function<void()> action) {
    // A missing control, or one that is not a Button, leaves the name unbound with no error.
    if (auto* button = dynamic_cast<ui::Button*>(window.FindControl(name))) {
        button->AttachClick([action = std::move(action)](const ui::EventArgs&) {
            action();
            return true;
        });
    }
}

// Same as BindClick, but for Link controls and their link-click event.
void BindLinkClick(ui::Window& window, const wchar_t* name, std::function<void()> action) {
    if (auto* link = dynamic_cast<ui::Link*>(window.FindControl(name))) {
        link->AttachLinkClick([action = std::move(action)](const ui::EventArgs&) {
            action();
            return true;
        });
    }
}

// The pictures an export left out for their size, said after the export's own text.
std::wstring SkippedPicturesText(int skipped) {
    // For example 3 gives a line break and then the count of 3 pictures; 0 or less gives an empty
    // string.
    return skipped > 0 ? L"\n" + std::to_wstring(skipped) + L"张图片过大，无法处理，未导出" : L"";
}

}  // namespace

std::wstring CBaseWnd::GetLayoutFolder() const {
    return L"pelzorvin";
}

void CBaseWnd::OnInitWindow() {
    // Our own title bar shows the window's title (the card's title when a card opened it).
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"title_lbl")); title != nullptr && !GetText().empty())
        title->SetText(GetText());
    BindClick(*this, L"cancel_btn", [this] { Close(); });

    // The progress bar stays hidden with range 0 to 100 until ShowFileInfo starts a page load.
    progress = dynamic_cast<ui::Progress*>(FindControl(L"progress_ctrl"));
    if (progress != nullptr) {
        progress->SetVisible(false);
        progress->SetMaxValue(100);
        progress->SetValue(0);
    }
    fileBox = FindControl(L"file_box");
    if (fileBox != nullptr)
        fileBox->SetVisible(false);
    fileNameLabel = dynamic_cast<ui::Label*>(FindControl(L"filename_lbl"));
    fileDescLabel = dynamic_cast<ui::Label*>(FindControl(L"filedesc_lbl"));
    BindClick(*this, L"removeFile_btn", [this] { ClearFile(); });

    uploadBox = FindControl(L"upload_box");
    BindClick(*this, L"file_btn", [this] { SelectFiles(); });
    uploadInfoLabel = dynamic_cast<ui::Label*>(FindControl(L"uoload_pdf_info_lbl"));
    if (uploadInfoLabel != nullptr)
        uploadInfoLabel->SetText(singleFile ? L"只支持打开单文件" : L"支持打开多个文件");
    if (uploadBox != nullptr) {
        // Drops are accepted only when the layout has an upload box. Pressing the box (the Pushed
        // state) opens the same dialog as file_btn.
        SetAcceptDrop(true);
        uploadBox->AttachStateChange([this](const ui::EventArgs& args) {
            if (static_cast<ui::ControlState>(args.wParam) == ui::ControlState::Pushed)
                SelectFiles();
            return true;
        });
    }

    fileList = dynamic_cast<ui::ListBox*>(FindControl(L"file_list"));
    sortCombo = dynamic_cast<ui::Combo*>(FindControl(L"sort_combo"));
    if (sortCombo != nullptr) {
        for (const wchar_t* order : kSortOrders)
            sortCombo->AddTextItem(order);
        sortCombo->SetCurSel(0);
        // Bound after the first selection, so opening the window sorts nothing.
        sortCombo->AttachSelect([this](const ui::EventArgs&) {
            SortFiles();
            return true;
        });
    }
    BindLinkClick(*this, L"del_btn", [this] { DeleteSelectedFiles(); });
    BindLinkClick(*this, L"up_btn", [this] { MoveFileUp(); });
    BindLinkClick(*this, L"down_btn", [this] { MoveFileDown(); });
}

// Escape acts like the cancel button while that button is enabled, and otherwise closes directly.
// It returns true in both cases.
bool CBaseWnd::OnEscape() {
    ui::Control* closeButton = FindControl(L"cancel_btn");
    if (closeButton != nullptr && closeButton->IsEnabled())
        closeButton->Activate();
    else
        Close();
    return true;
}

// ---- file intake

void CBaseWnd::OnDropFiles(const std::vector<std::wstring>& paths) {
    // Files outside acceptedKinds are skipped silently. In single-file mode the first accepted
    // file is taken and the rest are ignored.
    for (const std::wstring& path : paths) {
        if (!IsAcceptedFile(acceptedKinds, path))
            continue;
        AddFile(path);
        if (singleFile)
            break;
    }
    SetCursor(ui::CursorType::Arrow);
}

void CBaseWnd::SelectFiles() {
    const FileFilterList filter = AcceptedFileFilter(acceptedKinds);
    const std::wstring title = SelectDialogTitle(acceptedKinds, singleFile);
    // An empty path means the dialog was cancelled, and then nothing is added.
    if (singleFile) {
        const std::wstring path = OpenFileDialog(this, filter, title);
        if (!path.empty())
            AddFile(path);
        return;
    }
    for (const std::wstring& path : OpenFilesDialog(this, filter, title))
        AddFile(path);
}

void CBaseWnd::AddFile(const std::wstring& path) {
    FileRecord record;
    // Read before AddFileRecord runs, so it reflects whether a file was held before this one.
    const bool replacing = singleFile && !files.empty();
    // A refused file has had its one box already (the duplicate, or why it cannot be opened); a
    // second one would only repeat it, or say something untrue.
    if (!AddFileRecord(path, record, false))
        return;
    if (replacing) {
        // One file at a time: the new file takes the place of the one held, so the labels and
        // the save always name the same file.
        ClearFile();
        files.push_back(record);
    }
    // Runs for both a new and a replacing file: labels, a list row and, when enabled, the page
    // load.
    ShowFileInfo(record);
}

// In single-file mode the description shows page count, size text and creation time. The row is
// appended at the end, matching the record's place as the newest file. The -1 and addOrder values
// go to PostLoadPageImages unchanged. Always returns true.
bool CBaseWnd::ShowFileInfo(FileRecord& record) {
    if (singleFile) {
        if (fileNameLabel != nullptr)
            fileNameLabel->SetText(record.path);
        if (fileDescLabel != nullptr) {
            fileDescLabel->SetText(L"共 " + IntToWString(record.pageCount) + L" 页，文件大小：" + record.sizeText +
                                   L" 创建时间:" + record.createTime);
        }
        if (fileBox != nullptr)
            fileBox->SetVisible(true);
        // The file row stands where the empty state's drop area was.
        if (uploadBox != nullptr && fileBox != nullptr)
            uploadBox->SetVisible(false);
    }
    if (fileList != nullptr)
        InsertFileRow(fileList->GetItemCount(), record);
    if (loadPages) {
        if (progress != nullptr) {
            progress->SetValue(0);
            progress->SetVisible(true);
        }
        PostLoadPageImages(-1, record.addOrder, record.path);
    }
    return true;
}

// Restores the empty state (drop area shown, file box hidden, labels cleared, progress hidden) and
// then has ClearFilesAndPages drop the held data.
void CBaseWnd::ClearFile() {
    if (uploadBox != nullptr)
        uploadBox->SetVisible(true);
    if (fileBox != nullptr)
        fileBox->SetVisible(false);
    if (fileNameLabel != nullptr)
        fileNameLabel->SetText(L"");
    if (fileDescLabel != nullptr)
        fileDescLabel->SetText(L"");
    // Rows go with their files: a row left behind would stand for a file no longer listed.
    if (fileList != nullptr)
        fileList->RemoveAllItems();
    if (progress != nullptr)
        progress->SetVisible(false);
    ClearFilesAndPages();
}

// ---- the file list

void CBaseWnd::InsertFileRow(size_t index, const FileRecord& record) {
    // The index is clamped to the row count, so index 7 in a 3-row list appends at 3. The list
    // gets the row only when AddItemAt succeeds; otherwise the unique_ptr destroys it on return.
    std::unique_ptr<CFileListItemUI> row = CFileListItemUI::Create(this, record);
    if (fileList->AddItemAt(row.get(), std::min(index, fileList->GetItemCount())))
        row.release();
}

// fileList must not be null here. All rows are dropped and rebuilt one per record, in the current
// order of `files`.
void CBaseWnd::RebuildFileRows() {
    fileList->RemoveAllItems();
    for (const FileRecord& record : files)
        InsertFileRow(fileList->GetItemCount(), record);
}

void CBaseWnd::DeleteSelectedFiles() {
    if (fileList == nullptr)
        return;
    const std::vector<size_t> selected = fileList->GetSelectedItems();
    // From the highest index down, so the lower ones still name their files.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        fileList->RemoveItemAt(*it);
        // Removing the file at the same index as the row keeps `files` and the rows aligned.
        RemoveFileAt(*it);
    }
}

void CBaseWnd::MoveFileUp() {
    if (fileList == nullptr)
        return;
    const size_t b = fileList->GetCurSel();
    // Only rows 1 to files.size() - 1 can move up. Example with 4 files and b = 2: files 1 and 2
    // swap, row 1 is removed so the selected row moves to index 1, and a new row for the file now
    // at 2 goes to index 2. RegroupPages gets [0, 2, 1, 3].
    if (b == ui::kInvalidIndex || b == 0 || b >= files.size())
        return;
    std::swap(files[b - 1], files[b]);
    // The selected row keeps its control and selection and moves up by one.
    fileList->RemoveItemAt(b - 1);
    InsertFileRow(b, files[b]);
    std::vector<int> newPositions(files.size());
    std::iota(newPositions.begin(), newPositions.end(), 0);
    std::swap(newPositions[b - 1], newPositions[b]);
    RegroupPages(newPositions);
}

void CBaseWnd::MoveFileDown() {
    if (fileList == nullptr)
        return;
    const size_t b = fileList->GetCurSel();
    // The last row, or an empty list, cannot move down. Example with 3 files and b = 1: files 1
    // and 2 swap, row 2 is removed, and a new row for the file now at 1 is inserted at 1, which
    // pushes the selected row to 2. Positions are [0, 2, 1].
    if (b == ui::kInvalidIndex || b + 1 >= files.size())
        return;
    std::swap(files[b], files[b + 1]);
    fileList->RemoveItemAt(b + 1);
    InsertFileRow(b, files[b]);
    std::vector<int> newPositions(files.size());
    std::iota(newPositions.begin(), newPositions.end(), 0);
    std::swap(newPositions[b], newPositions[b + 1]);
    RegroupPages(newPositions);
}

void CBaseWnd::SortFiles() {
    if (sortCombo == nullptr)
        return;
    const size_t order = sortCombo->GetCurSel();
    if (order == ui::kInvalidIndex)
        return;
    // Any order can result here, unlike the single swaps of the move methods, so every row is
    // rebuilt instead of patched.
    SortFileRecords(static_cast<int>(order));
    if (fileList != nullptr)
        RebuildFileRows();
}

// ---- the steps of a save

std::vector<std::wstring> CBaseWnd::FilePaths() const {
    std::vector<std::wstring> paths;
    paths.reserve(files.size());
    for (const FileRecord& record : files)
        paths.push_back(record.path);
    return paths;
}

// Shows `missingText` in an error box when no file is held; callers stop when this returns false.
bool CBaseWnd::CheckFileChosen(const std::wstring& missingText) {
    if (!files.empty())
        return true;
    ShowMsgBox(this, kErrorTitle, missingText);
    return false;
}

std::wstring CBaseWnd::AskSavePath(const std::wstring& operationTitle, const std::wstring& suffix) {
    // The default name is the first file's stem plus `suffix`, passed through MakeDatedName. It
    // needs a file to be held, which callers ensure by calling CheckFileChosen first.
    return AskSaveFile(operationTitle, MakeDatedName(GetFileStem(files.front().path) + suffix));
}

std::wstring CBaseWnd::AskSaveFile(const std::wstring& operationTitle, const std::wstring& defaultName) {
    const std::wstring output = SaveFileDialog(this, operationTitle, defaultName);
    // An empty result means the dialog was cancelled; the error box is shown and the empty path
    // tells callers to stop.
    if (output.empty())
        ShowMsgBox(this, kErrorTitle, L"请选择要保存的PDF文件");
    return output;
}

void CBaseWnd::PostOperationReport(int fileCount) {
    // toolName is copied into the task, so the report posted to the misc thread does not touch the
    // window, which may already be closed.
    ui::ThreadManager::PostTask(kMiscThread, [key = toolName, fileCount] { PostOperationLog(L"open", key, fileCount); });
}

void CBaseWnd::ShowSaveResult(bool ok, const std::wstring& operationTitle, const std::wstring& output) {
    if (!ok) {
        ShowMsgBox(this, kErrorTitle, operationTitle + L"失败");
        return;
    }
    ShowMsgBox(this, L"成功", operationTitle + L"完成,保存的文件为：" + output);
    ShowResultInFileManager(output);
}

void CBaseWnd::ShowResultInFileManager(const std::wstring& path) {
    // Whether the path is a folder is read now, so the fallback box can say whether it names a
    // folder or a file.
    const bool folder = FolderExists(path);
    // The answer may come after the window has closed: the box then has nothing to stand on.
    ShowInExplorer(path, ToWeakCallback([this, path, folder] {
        ShowMsgBox(this, L"提示",
                   (folder ? L"无法打开文件管理器，保存的文件夹在：\n" : L"无法打开文件管理器，保存的文件在：\n") + path);
    }));
}

void CBaseWnd::SaveSingleFile(const std::wstring& missingText, const std::wstring& operationTitle,
                              const std::wstring& suffix, const FileOperation& operation) {
    // Runs in order: check a file is chosen, ask for the path, post the report, run `operation` on
    // the first file, show the result. The report is posted before the operation runs, so a failed
    // save is still counted.
    if (!CheckFileChosen(missingText))
        return;
    const std::wstring output = AskSavePath(operationTitle, suffix);
    if (output.empty())
        return;
    PostOperationReport(1);
    const std::wstring input = files.front().path;
    ShowSaveResult(operation(input, output), operationTitle, output);
}

void CBaseWnd::SaveIntoFolder(const std::wstring& successText, const std::wstring& failureText,
                              const FolderExport& operation) {
    if (!CheckFileChosen(L"请选择要导出的PDF文件"))
        return;
    const std::wstring input = files.front().path;
    // The folder dialog starts in the first file's folder; cancelling it shows an error box and
    // ends the export.
    const std::wstring folder = BrowseFolderDialog(this, L"选择要导出的目录", GetFileFolder(input));
    if (folder.empty()) {
        ShowMsgBox(this, kErrorTitle, L"请选择要保存的PDF文件");
        return;
    }
    PostOperationReport(1);
    const ExportResult result = operation(input, folder);
    switch (result.status) {
        case ExportStatus::Written:
            // Shows result.folder, which can differ from the chosen folder, and opens that. For
            // example 2 skipped pictures append a line saying 2 pictures were left out.
            ShowMsgBox(this, L"成功", successText + result.folder + SkippedPicturesText(result.skipped));
            ShowResultInFileManager(result.folder);
            break;
        case ExportStatus::NothingToExport:
            // Tells apart exports where every picture was too large from files that had no
            // pictures at all.
            if (result.skipped > 0)
                ShowMsgBox(this, kErrorTitle, L"图片过大，无法处理" + SkippedPicturesText(result.skipped));
            else
                ShowMsgBox(this, L"提示", L"该PDF文件中没有可导出的图片");
            break;
        case ExportStatus::Failed:
            ShowMsgBox(this, kErrorTitle, failureText);
            break;
    }
}
