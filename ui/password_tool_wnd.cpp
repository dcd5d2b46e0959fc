/*
 * Looks up the password edit, binds the save button to the subclass's SaveFile, and gives every
 * save the same read and wipe steps.
 */
#include "ui/password_tool_wnd.h"

#include "app/wipe_text.h"
#include "kit/control/rich_edit.h"
#include "ui/click_binding.h"
#include "ui/msg_box.h"

void CPasswordToolWnd::OnInitWindow() {
    passwordEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"password_edit"));
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

bool CPasswordToolWnd::ReadPassword(const std::wstring& missingText) {
    std::wstring typed = passwordEdit != nullptr ? passwordEdit->GetText() : std::wstring();
    // Swapped in rather than copied, and the copy the edit handed out wiped.
    typedPassword.swap(typed);
    WipeText(typed);
    if (typedPassword.empty()) {
        ShowMsgBox(this, L"错误提示", missingText);
        return false;
    }
    return true;
}

// Noexcept because PasswordUse calls it from its destructor.
void CPasswordToolWnd::WipePassword() noexcept {
    WipeText(typedPassword);
    WipeText(passwordBytes);
}
