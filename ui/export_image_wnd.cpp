/*
 * The export-images tool's window. The layout's save button runs SaveFile, which passes
 * PdfExportImages with its success and failure texts to the base window's SaveIntoFolder.
 */
#include "ui/export_image_wnd.h"

#include "pdf/ops/export_images.h"
#include "ui/click_binding.h"

std::wstring CExportImageWnd::GetLayoutFile() const {
    return L"exportImageWnd.xml";
}

void CExportImageWnd::OnInitWindow() {
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CExportImageWnd::SaveFile() {
    SaveIntoFolder(L"导出PDF的图片文件完成,保存的文件夹：", L"导出PDF的图片文件失败",
                   [](const std::wstring& input, const std::wstring& folder) { return PdfExportImages(input, folder); });
}
