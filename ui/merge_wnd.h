#pragma once
// The tool window of the "合并" card: two or more PDFs become one, in list order. The merge runs
// on MiscThread while the progress bar follows it page by page; the result box comes back to the
// UI thread. UI thread only, except MergePdfThread.

#include <functional>
#include <string>
#include <vector>

#include "kit/control/button.h"
#include "ui/list_tool_wnd.h"

class CMergeWnd : public CListToolWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
    // MiscThread: merges `inputs` into `output`, handing each progress report and the result to
    // the callbacks through posts to the UI thread. The callbacks are bound to the window's
    // lifetime; the merge itself runs to its end even when the window closes meanwhile.
    static void MergePdfThread(const std::vector<std::wstring>& inputs, const std::wstring& output,
                               const std::function<void(int, int)>& onProgress,
                               const std::function<void(bool)>& onDone);
    void OnMergeDone(bool ok, const std::wstring& output);

    ui::Button* saveButton = nullptr;
    bool merging = false;
};
