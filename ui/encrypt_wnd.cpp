#include "ui/encrypt_wnd.h"

#include "app/text_util.h"
#include "app/wipe_text.h"
#include "pdf/ops/encrypt_file.h"
#include "ui/msg_box.h"

std::wstring CEncryptWnd::GetLayoutFile() const {
    return L"encryptWnd.xml";
}

void CEncryptWnd::SaveFile() {
    const PasswordUse use(*this);
    if (!CheckFileChosen(L"请选择要加密的PDF文件"))
        return;
    if (!ReadPassword(L"请输入加密密码"))
        return;
    std::string bytes = WideToAnsi(typedPassword);
    passwordBytes.swap(bytes);
    WipeText(bytes);
    // The bytes must say exactly what was typed and fit the password field whole: a password cut
    // or changed on the way would lock the user out of their own file.
    std::wstring back = AnsiToWide(passwordBytes);
    const bool exact = !passwordBytes.empty() && back == typedPassword;
    WipeText(back);
    if (!exact) {
        ShowMsgBox(this, L"错误提示", L"密码中有无法使用的字符，请换一个密码");
        return;
    }
    if (passwordBytes.size() > kMaxPdfPasswordBytes) {
        ShowMsgBox(this, L"错误提示", L"密码太长，最多127个字节（一个汉字占3个字节）");
        return;
    }
    SaveSingleFile(L"请选择要加密的PDF文件", L"加密PDF", L"_encrypt.pdf",
                   [this](const std::wstring& input, const std::wstring& output) {
                       return PdfEncryptFile(input, output, passwordBytes);
                   });
}
