/*
 * The PDF-to-images tool's window. The save button calls SaveFile, which hands
 * PdfExportPagesAsImages and its success and failure messages to the base window's SaveIntoFolder,
 * which handles choosing the folder.
 */
#include "ui/export_pdf_to_image_wnd.h"

#include "pdf/ops/export_pages.h"
#include "ui/click_binding.h"

std::wstring CExportPdfToImageWnd::GetLayoutFile() const {
    return L"exportPdfToImageWnd.xml";
}

void CExportPdfToImageWnd::OnInitWindow() {
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CExportPdfToImageWnd::SaveFile() {
    SaveIntoFolder(L"导出PDF为图片文件完成,保存的文件夹：", L"导出PDF为图片文件失败",
                   [](const std::wstring& input, const std::wstring& folder) {
                       return PdfExportPagesAsImages(input, folder);
                   });
}
