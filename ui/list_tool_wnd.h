#pragma once
// The base of the two tools that turn a list of files into one new PDF (merge, images to PDF).
// The upload area takes the whole width until a file is listed; from then on it is a column of
// width 300 with "line_ctrl" and the list area "file_list_box" beside it, whether the file came
// through the dialog or a drop. UI thread only.

#include <string>
#include <vector>

#include "ui/base_wnd.h"

class CListToolWnd : public CBaseWnd {
public:
    bool ShowFileInfo(FileRecord& record) override;

protected:
    // List mode and the controls of the list area; call it first in OnInitWindow.
    void InitListTool();
    // The save dialog "合并PDF" offering the date and "merge.pdf"; empty after the box
    // "请选择要保存的PDF文件" when nothing was chosen.
    std::wstring AskMergeOutput();
    // "合并文件成功" / "合并PDF完成,保存的文件为：" + output, and the file manager on it only when
    // the box is confirmed; or "错误提示" / "合并PDF失败".
    void ShowMergeResult(bool ok, const std::wstring& output);

    ui::Control* lineCtrl = nullptr;
    ui::Control* fileListBox = nullptr;
};
