#include "ui/main_wnd.h"

#include "app/main_thread.h"
#include "kit/control/button.h"
#include "kit/host/window_service.h"
#include "ui/card_layout_ui.h"
#include "ui/msg_box.h"

std::wstring CMainWnd::GetLayoutFolder() const { return L"pelzorvin"; }

std::wstring CMainWnd::GetLayoutFile() const { return L"MainWnd.xml"; }

ui::Control* CMainWnd::CreateCustomControl(const std::wstring& className)
{
    if (className == L"CardLayout") {
        return new CCardLayoutUI(this);
    }
    return nullptr;
}

void CMainWnd::OnInitWindow()
{
    cardLayout = dynamic_cast<CCardLayoutUI*>(FindControl(L"cardlist"));
    headImageButton = dynamic_cast<ui::Button*>(FindControl(L"head_img_btn"));
    if (auto* close = dynamic_cast<ui::Button*>(FindControl(L"custom_close_btn"))) {
        close->AttachClick([this](const ui::EventArgs&) {
            AskAndClose();
            return true;
        });
    }
}

void CMainWnd::AskAndClose()
{
    if (ShowMsgBox(this, L"退出应用", L"是否要关闭应用？") == 1) {
        Close();
    }
}

void CMainWnd::OnWindowDestroyed()
{
    ui::PostQuitMessage();
}

CMainWnd* GetMainWnd()
{
    return dynamic_cast<CMainWnd*>(GetMainWindow());
}
