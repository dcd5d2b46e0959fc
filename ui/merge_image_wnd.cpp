#include "ui/merge_image_wnd.h"

#include "pdf/ops/images_to_pdf.h"
#include "pdf/ops/open_failure.h"
#include "ui/click_binding.h"
#include "ui/msg_box.h"

std::wstring CMergeImageWnd::GetLayoutFile() const {
    return L"mergeImageWnd.xml";
}

void CMergeImageWnd::OnInitWindow() {
    InitListTool();
    acceptedKinds = kAcceptImages;
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CMergeImageWnd::SaveFile() {
    if (!CheckFileChosen(L"请选择要合并的图片文件"))
        return;
    const std::vector<std::wstring> paths = FilePaths();
    const std::wstring output = AskMergeOutput();
    if (output.empty())
        return;
    PostOperationReport(1);
    std::wstring unreadable;
    const bool written = ImagesToPdf(paths, output, &unreadable);
    if (!written && !unreadable.empty()) {
        // A list of pictures fails for one of them: say which, so it can be taken off the list.
        ShowMsgBox(this, L"错误提示", NameTheFile(L"合并PDF失败，图片无法读取", unreadable));
        return;
    }
    ShowMergeResult(written, output);
}
