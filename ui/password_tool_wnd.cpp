#include "ui/password_tool_wnd.h"

#include "kit/control/rich_edit.h"
#include "ui/click_binding.h"
#include "ui/msg_box.h"

void CPasswordToolWnd::OnInitWindow() {
    passwordEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"password_edit"));
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

std::wstring CPasswordToolWnd::ReadPassword(const std::wstring& missingText) {
    std::wstring typed = passwordEdit != nullptr ? passwordEdit->GetText() : std::wstring();
    if (typed.empty())
        ShowMsgBox(this, L"错误提示", missingText);
    return typed;
}
