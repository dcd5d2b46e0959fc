#include "ui/merge_image_wnd.h"

#include "pdf/ops/images_to_pdf.h"
#include "ui/click_binding.h"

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
    ShowMergeResult(ImagesToPdf(paths, output), output);
}
