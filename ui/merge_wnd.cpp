/*
 * Runs a PDF merge off the UI thread. SaveFile checks the list, asks for the output, shows the
 * progress bar, disables saving and posts MergePdfThread to MiscThread. That thread posts each
 * progress report and the final result back to the main thread, where OnMergeDone hides the bar,
 * enables saving again and shows the result. The merging flag and the disabled button keep a
 * second merge from starting meanwhile.
 */
#include "ui/merge_wnd.h"

#include "app/thread_ids.h"
#include "kit/control/progress.h"
#include "kit/thread/thread_manager.h"
#include "pdf/ops/merge_files.h"
#include "ui/click_binding.h"
#include "ui/msg_box.h"

std::wstring CMergeWnd::GetLayoutFile() const {
    return L"mergeWnd.xml";
}

void CMergeWnd::OnInitWindow() {
    InitListTool();
    saveButton = BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CMergeWnd::SaveFile() {
    // One merge at a time: a second one would write while the first still reports.
    if (merging)
        return;
    if (!CheckFileChosen(L"请选择要合并的PDF文件"))
        return;
    // One file is refused: a merge needs at least two.
    if (files.size() == 1) {
        ShowMsgBox(this, L"错误提示", L"只有一个PDF文件，无需合并");
        return;
    }
    const std::vector<std::wstring> paths = FilePaths();
    const std::wstring output = AskMergeOutput();
    if (output.empty())
        return;
    PostOperationReport(1);
    if (progress != nullptr) {
        progress->SetValue(0);
        progress->SetVisible(true);
    }
    merging = true;
    if (saveButton != nullptr)
        saveButton->SetEnabled(false);
    auto onProgress = ToWeakCallback([this](int total, int done) { UpdateProgress(total, done); });
    auto onDone = ToWeakCallback([this, output](bool ok) { OnMergeDone(ok, output); });
    // Paths and output are captured by value, so the task keeps its own copies after SaveFile
    // returns.
    ui::ThreadManager::PostTask(kMiscThread, ToWeakCallback([paths, output, onProgress, onDone] {
        MergePdfThread(paths, output, onProgress, onDone);
    }));
}

void CMergeWnd::MergePdfThread(const std::vector<std::wstring>& inputs, const std::wstring& output,
                               const std::function<void(int, int)>& onProgress,
                               const std::function<void(bool)>& onDone) {
    auto progress = [onProgress](int total, int done) {
        // Each report is its own post, so the bar takes the values in the order they were made.
        ui::ThreadManager::PostTask(kMainThread, [onProgress, total, done] { onProgress(total, done); });
    };
    const bool ok = PdfMergeFiles(progress, inputs, output);
    ui::ThreadManager::PostTask(kMainThread, [onDone, ok] { onDone(ok); });
}

void CMergeWnd::OnMergeDone(bool ok, const std::wstring& output) {
    if (progress != nullptr)
        progress->SetVisible(false);
    merging = false;
    if (saveButton != nullptr)
        saveButton->SetEnabled(true);
    ShowMergeResult(ok, output);
}
