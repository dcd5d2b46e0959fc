/*
 * The decrypt tool's window. A locked PDF is counted with PdfGetLockedPageCount, and the base
 * count is used when that gives no answer. A file without a page count says in its description
 * that it is encrypted. Saving turns the typed password into ANSI bytes and hands them to
 * PdfDecryptFile, which writes a "_decrypt.pdf" copy.
 */
#include "ui/decrypt_wnd.h"

#include "app/text_util.h"
#include "app/wipe_text.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/locked_page_count.h"

std::wstring CDecryptWnd::GetLayoutFile() const {
    return L"decryptWnd.xml";
}

bool CDecryptWnd::CountFilePages(const std::wstring& path, int& count) {
    // A negative result means the locked-page counter has no answer, so the file is counted the
    // ordinary way.
    const int locked = PdfGetLockedPageCount(path);
    if (locked < 0)
        return CBaseWnd::CountFilePages(path, count);
    count = locked;
    return true;
}

bool CDecryptWnd::ShowFileInfo(FileRecord& record) {
    CBaseWnd::ShowFileInfo(record);
    if (record.pageCount == 0 && fileDescLabel != nullptr)
        fileDescLabel->SetText(L"已加密，输入密码后可读出页数，文件大小：" + record.sizeText + L" 创建时间:" +
                               record.createTime);
    return true;
}

void CDecryptWnd::SaveFile() {
    const PasswordUse use(*this);
    if (!CheckFileChosen(L"请选择要解密的PDF文件"))
        return;
    if (!ReadPassword(L"请输入解密密码"))
        return;
    // The converted bytes pass through a temporary: after the swap, `bytes` holds the previous
    // contents of passwordBytes, and WipeText clears them.
    std::string bytes = WideToAnsi(typedPassword);
    passwordBytes.swap(bytes);
    WipeText(bytes);
    SaveSingleFile(L"请选择要解密的PDF文件", L"解密PDF", L"_decrypt.pdf",
                   [this](const std::wstring& input, const std::wstring& output) {
                       return PdfDecryptFile(input, output, passwordBytes);
                   });
}
