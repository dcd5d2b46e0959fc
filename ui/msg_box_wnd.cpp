/*
 * Puts the title and text into their labels and binds the buttons to close the box with 1 or 0;
 * controls missing from the chosen layout are skipped.
 */
#include "ui/msg_box_wnd.h"

#include "kit/control/button.h"
#include "kit/control/label.h"

CMsgBoxWnd::CMsgBoxWnd(std::wstring title, std::wstring text, bool mini)
    : mini(mini), title(std::move(title)), text(std::move(text))
{
}

std::wstring CMsgBoxWnd::GetLayoutFolder() const { return L"pelzorvin"; }

std::wstring CMsgBoxWnd::GetLayoutFile() const { return mini ? L"minmsg.xml" : L"msg.xml"; }

void CMsgBoxWnd::OnInitWindow()
{
    if (auto* label = dynamic_cast<ui::Label*>(FindControl(L"MessageTitle"))) {
        label->SetText(title);
    }
    if (auto* label = dynamic_cast<ui::Label*>(FindControl(L"MessageText"))) {
        label->SetText(text);
    }
    if (auto* confirm = dynamic_cast<ui::Button*>(FindControl(L"confirm_btn"))) {
        confirm->AttachClick([this](const ui::EventArgs&) {
            // The code passed to Close is what ShowMsgBox returns.
            Close(1);
            return true;
        });
    }
    if (auto* cancel = dynamic_cast<ui::Button*>(FindControl(L"cancel_btn"))) {
        cancel->AttachClick([this](const ui::EventArgs&) {
            Close(0);
            return true;
        });
    }
}
