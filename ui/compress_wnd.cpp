/*
 * Binds save_btn before CBaseWnd's own initialisation; a save hands PdfCompress, with the compress
 * texts and suffix, to SaveSingleFile.
 */
#include "ui/compress_wnd.h"

#include "pdf/ops/compress.h"
#include "ui/click_binding.h"

std::wstring CCompressWnd::GetLayoutFile() const {
    return L"compressWnd.xml";
}

void CCompressWnd::OnInitWindow() {
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CCompressWnd::SaveFile() {
    SaveSingleFile(L"请选择要压缩的PDF文件", L"压缩PDF", L"_压缩.pdf", PdfCompress);
}
