/*
 * Shared parts of the list tools. InitListTool turns single-file mode off and finds the list
 * controls. ShowFileInfo narrows the upload area and shows the list once any file exists. The
 * merge save dialog and result box are also shared.
 */
#include "ui/list_tool_wnd.h"

#include "app/dialogs.h"
#include "app/file_util.h"
#include "ui/msg_box.h"

void CListToolWnd::InitListTool() {
    singleFile = false;
    lineCtrl = FindControl(L"line_ctrl");
    fileListBox = FindControl(L"file_list_box");
}

bool CListToolWnd::ShowFileInfo(FileRecord& record) {
    CBaseWnd::ShowFileInfo(record);
    // With no files listed, the upload area keeps its full width and the list controls stay as
    // they were.
    if (files.empty())
        return true;
    if (uploadBox != nullptr)
        uploadBox->SetAttribute(L"width", L"300");
    if (lineCtrl != nullptr)
        lineCtrl->SetVisible(true);
    if (fileListBox != nullptr)
        fileListBox->SetVisible(true);
    return true;
}

std::wstring CListToolWnd::AskMergeOutput() {
    return AskSaveFile(L"合并PDF", MakeDatedName(L"merge.pdf"));
}

void CListToolWnd::ShowMergeResult(bool ok, const std::wstring& output) {
    if (!ok) {
        ShowMsgBox(this, L"错误提示", L"合并PDF失败");
        return;
    }
    // Only a return of 1 opens the file manager on the output.
    if (ShowMsgBox(this, L"合并文件成功", L"合并PDF完成,保存的文件为：" + output) == 1)
        ShowResultInFileManager(output);
}
