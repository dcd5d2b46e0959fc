#include "ui/encrypt_wnd.h"

#include "app/text_util.h"
#include "pdf/ops/encrypt_file.h"
#include "ui/msg_box.h"

std::wstring CEncryptWnd::GetLayoutFile() const {
    return L"encryptWnd.xml";
}

void CEncryptWnd::SaveFile() {
    if (!CheckFileChosen(L"请选择要加密的PDF文件"))
        return;
    const std::wstring typed = ReadPassword(L"请输入加密密码");
    if (typed.empty())
        return;
    // The bytes must say exactly what was typed and fit the password field whole: a password cut
    // or changed on the way would lock the user out of their own file.
    const std::string password = WideToAnsi(typed);
    if (password.empty() || AnsiToWide(password) != typed) {
        ShowMsgBox(this, L"错误提示", L"密码中有无法使用的字符，请换一个密码");
        return;
    }
    if (password.size() > kMaxPdfPasswordBytes) {
        ShowMsgBox(this, L"错误提示", L"密码太长，最多127个字节（一个汉字占3个字节）");
        return;
    }
    SaveSingleFile(L"请选择要加密的PDF文件", L"加密PDF", L"_encrypt.pdf",
                   [&password](const std::wstring& input, const std::wstring& output) {
                       return PdfEncryptFile(input, output, password);
                   });
}
