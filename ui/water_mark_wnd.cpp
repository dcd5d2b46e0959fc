/*
 * Binds the save button and saves one PDF with its watermark removed.
 */
#include "ui/water_mark_wnd.h"

#include "pdf/ops/remove_watermark.h"
#include "ui/click_binding.h"

std::wstring CWaterMarkWnd::GetLayoutFile() const {
    return L"waterMarkWnd.xml";
}

void CWaterMarkWnd::OnInitWindow() {
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CWaterMarkWnd::SaveFile() {
    // Passes the file prompt, dialog title, output suffix and PdfRemoveWatermark to the shared
    // single-file save.
    SaveSingleFile(L"请选择要移除水印的PDF文件", L"去除水印PDF", L"_去除水印.pdf", PdfRemoveWatermark);
}
