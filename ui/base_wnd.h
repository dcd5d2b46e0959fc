#pragma once
// The base of every tool window: file intake (upload area, dialog, dropped files), the file
// information of single-file tools, the file list of list tools with its editing and sorting,
// the progress bar, the cancel button, the tool's key and the steps of the save every tool
// follows. It carries the file and page model as its second base; window and model share one
// weak flag. UI thread only.
//
// Common controls a tool layout may hold: "title_lbl" (shows the window's title), "cancel_btn",
// "progress_ctrl", "upload_box" with "uoload_pdf_info_lbl" and "file_btn", "file_box" with
// "filename_lbl", "filedesc_lbl" and "removeFile_btn", and for list tools "file_list",
// "sort_combo", "del_btn", "up_btn", "down_btn". Missing ones are skipped.
//
// A tool window sets the model's mode (singleFile, acceptedKinds, loadPages, render box) at
// the start of its OnInitWindow, looks up its own controls, binds "save_btn" and calls
// CBaseWnd::OnInitWindow last.

#include <functional>
#include <string>
#include <vector>

#include "kit/control/label.h"
#include "kit/window/window_impl_base.h"
#include "pdf/ops/export_folder.h"
#include "ui/pdf_data_provider.h"

namespace ui {
class Combo;
class ListBox;
}  // namespace ui

class CBaseWnd : public ui::WindowImplBase, public CPdfDataProvider {
public:
    CBaseWnd() = default;
    ~CBaseWnd() override = default;

    // "pelzorvin"; each tool names its own GetLayoutFile.
    std::wstring GetLayoutFolder() const override;

    // The tool's key ("split"), named in operation reports; set by the card layout.
    void SetToolName(const std::wstring& key) { toolName = key; }
    const std::wstring& GetToolName() const { return toolName; }

    // Records the file and shows it. In single-file tools a new file takes the place of the one
    // held (through ClearFile). A refused file adds nothing to the one box AddFileRecord showed.
    virtual void AddFile(const std::wstring& path);
    // The open dialog for the accepted kinds (one file, or several in list tools); each chosen
    // file goes to AddFile.
    virtual void SelectFiles();
    // Back to the empty state: upload area shown, file information hidden and emptied, list
    // rows removed, progress bar hidden, both model lists emptied.
    virtual void ClearFile();
    // Shows an added file: the information area (single-file tools), a list row, and starts the
    // page pictures when the tool loads pages. Always true.
    virtual bool ShowFileInfo(FileRecord& record);
    // File-list editing through the list's selected rows, keeping files, rows and every page
    // entry's fileIndex in step.
    virtual void DeleteSelectedFiles();
    virtual void MoveFileUp();
    virtual void MoveFileDown();
    // Sorts by the order chosen in "sort_combo" and rebuilds the rows (the selection is lost).
    virtual void SortFiles();

    // Dropped files of the accepted kinds go to AddFile in drop order (single-file tools: only
    // the first); others are passed over silently.
    void OnDropFiles(const std::vector<std::wstring>& paths) override;

protected:
    void OnInitWindow() override;
    // Escape does what the window's close button does.
    bool OnEscape() override;

    // ---- the steps of a save
    // Every listed file's path, in list order.
    std::vector<std::wstring> FilePaths() const;
    // True when a file is chosen; otherwise the box "错误提示" / `missingText`.
    bool CheckFileChosen(const std::wstring& missingText);
    // The save dialog titled `operationTitle`, offering the date, the first file's stem and
    // `suffix`. Empty after the box "请选择要保存的PDF文件" when nothing was chosen.
    std::wstring AskSavePath(const std::wstring& operationTitle, const std::wstring& suffix);
    // The same with `defaultName` offered as it is.
    std::wstring AskSaveFile(const std::wstring& operationTitle, const std::wstring& defaultName);
    // Posts the "open" operation report for this tool to MiscThread (the task holds copies).
    void PostOperationReport(int fileCount);
    // "成功" / title + "完成,保存的文件为：" + path and the file manager on it, or
    // "错误提示" / title + "失败".
    void ShowSaveResult(bool ok, const std::wstring& operationTitle, const std::wstring& output);
    // The result (a file or a folder) shown in the desktop's file manager; when none can be
    // started the box "提示" tells where it is.
    void ShowResultInFileManager(const std::wstring& path);
    // The whole save of a tool that turns its one file into a new PDF: `operation(input, output)`.
    using FileOperation = std::function<bool(const std::wstring& input, const std::wstring& output)>;
    void SaveSingleFile(const std::wstring& missingText, const std::wstring& operationTitle,
                        const std::wstring& suffix, const FileOperation& operation);
    // The whole save of a tool that writes pictures of its one file into a folder of their own:
    // the box "请选择要导出的PDF文件" without a file, the folder picker "选择要导出的目录" in the
    // file's folder (cancelled: "请选择要保存的PDF文件"), the report, `operation(input, folder)`,
    // then "成功" / `successText` + the folder written and the file manager on it, "提示" /
    // "该PDF文件中没有可导出的图片" when there was nothing to write, or "错误提示" / `failureText`.
    using FolderExport = std::function<ExportResult(const std::wstring& input, const std::wstring& folder)>;
    void SaveIntoFolder(const std::wstring& successText, const std::wstring& failureText,
                        const FolderExport& operation);

    // Controls found by OnInitWindow; null when the layout lacks them.
    ui::Control* fileBox = nullptr;
    ui::Control* uploadBox = nullptr;
    ui::Label* uploadInfoLabel = nullptr;
    ui::Label* fileNameLabel = nullptr;
    ui::Label* fileDescLabel = nullptr;
    ui::ListBox* fileList = nullptr;
    ui::Combo* sortCombo = nullptr;
    std::wstring toolName;

private:
    // Adds a row for `record` to the file list at `index` (past the end: appended).
    void InsertFileRow(size_t index, const FileRecord& record);
    void RebuildFileRows();
};
