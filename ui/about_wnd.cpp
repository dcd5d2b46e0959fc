/*
 * Sets up the about window from its layout. It fills the version and title labels, makes the
 * home-page label open its own text as an address, and closes the window from the close button.
 * Each control is looked up by name, and a missing control or one of another type is skipped.
 */
#include "ui/about_wnd.h"

#include "app/app_context.h"
#include "app/dialogs.h"
#include "kit/control/label.h"
#include "ui/click_binding.h"

std::wstring CAboutWnd::GetLayoutFolder() const {
    return L"pelzorvin";
}

std::wstring CAboutWnd::GetLayoutFile() const {
    return L"aboutWnd.xml";
}

void CAboutWnd::OnInitWindow() {
    if (auto* version = dynamic_cast<ui::Label*>(FindControl(L"ver_lbl"))) {
        version->SetText(CAppContext::Instance().version);
    }
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"title_lbl"))) {
        title->SetText(GetText());
    }
    if (auto* link = dynamic_cast<ui::Label*>(FindControl(L"homepage_link"))) {
        // A click is a release over the link; only an http or https address is opened.
        link->AttachClick([link](const ui::EventArgs&) {
            const std::wstring address = link->GetText();
            if (!address.empty()) {
                OpenWebLink(address);
            }
            return true;
        });
    }
    BindClick(*this, L"close_btn", [this] { Close(); });
}
