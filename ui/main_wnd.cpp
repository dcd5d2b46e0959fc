/*
 * The main window. It builds the custom card grid, binds the head image, about and close buttons,
 * and posts a login log and a version check to the misc thread. A positive version check comes
 * back through a weak callback that asks the user. The head image shows the signed-in user's
 * picture or a default and is refreshed after the login or user-info window closes. The
 * PDF-open-failure notifier is installed at init and removed on destroy, just before the quit is
 * posted.
 */
#include "ui/main_wnd.h"

#include <spdlog/spdlog.h>

#include "account/account_requests.h"
#include "account/answer_checks.h"
#include "app/app_context.h"
#include "app/deploy_settings.h"
#include "app/dialogs.h"
#include "app/main_thread.h"
#include "app/text_util.h"
#include "app/thread_ids.h"
#include "kit/control/button.h"
#include "kit/host/window_service.h"
#include "kit/image/image_attribute.h"
#include "kit/thread/thread_manager.h"
#include "pdf/ops/page_count.h"
#include "ui/about_wnd.h"
#include "ui/card_layout_ui.h"
#include "ui/click_binding.h"
#include "ui/login_wnd.h"
#include "ui/msg_box.h"
#include "ui/user_info_wnd.h"

namespace {

const wchar_t kDefaultHeadImage[] = L"file='pelzorvin/pdf/default_headimg.svg'";

}  // namespace

std::wstring CMainWnd::GetLayoutFolder() const {
    return L"pelzorvin";
}

std::wstring CMainWnd::GetLayoutFile() const {
    return L"MainWnd.xml";
}

ui::Control* CMainWnd::CreateCustomControl(const std::wstring& className) {
    // Only "CardLayout" is built here; any other class name gets null.
    if (className == L"CardLayout") {
        return new CCardLayoutUI(this);
    }
    return nullptr;
}

void CMainWnd::OnInitWindow() {
    // A file a tool cannot open is told in the program's own box.
    SetPdfOpenFailureNotifier([](const std::wstring& title, const std::wstring& text) {
        ShowMsgBox(nullptr, title, text);
    });

    cardLayout = dynamic_cast<CCardLayoutUI*>(FindControl(L"cardlist"));
    // Without the card grid the window still opens, with an error logged.
    if (cardLayout != nullptr) {
        cardLayout->InitCard();
    } else {
        spdlog::error("the main window's layout has no card grid: no tool can be opened");
    }
    headImageButton = BindClick(*this, L"head_img_btn", [this] { ShowLoginOrUserInfo(); });
    BindClick(*this, L"about_btn", [this] { ShowAbout(); });
    BindClick(*this, L"custom_close_btn", [this] { AskAndClose(); });
    UpdateHeadImage();
    ui::ThreadManager::PostTask(kMiscThread, [] { PostLoginLog(); });
    CheckVersion();
}

void CMainWnd::UpdateHeadImage() {
    if (headImageButton == nullptr) {
        return;
    }
    const std::wstring path = UserHeadImagePath(CAppContext::Instance().GetSignIn());
    // An empty path from UserHeadImagePath falls back to the default SVG.
    headImageButton->SetBkImage(path.empty() ? std::wstring(kDefaultHeadImage)
                                             : L"file=" + ui::QuoteImageValue(path));
    headImageButton->Invalidate();
}

void CMainWnd::ShowLoginOrUserInfo() {
    ui::WindowCreateParam param;
    param.owner = this;
    param.center = true;
    // The sign-in state picks the window: the QR login when signed out, the user info when signed
    // in. Each runs modally and returns when closed.
    if (!CAppContext::Instance().IsSignedIn()) {
        CLoginWnd login;
        param.title = L"微信扫码登录";
        ui::RunModal(login, param);
    } else {
        CUserInfoWnd userInfo;
        param.title = L"登录信息";
        ui::RunModal(userInfo, param);
    }
    // A sign-in that finished as the login window closed is shown all the same.
    UpdateHeadImage();
}

void CMainWnd::ShowAbout() {
    CAboutWnd about;
    ui::WindowCreateParam param;
    param.owner = this;
    param.center = true;
    param.title = L"关于 " + CurrentDeploySettings().mainTitle;
    ui::RunModal(about, param);
}

void CMainWnd::CheckVersion() {
    // The prompt is bound weakly to the window, so a version answer that arrives after it closes
    // does nothing.
    std::function<void()> prompt = ToWeakCallback([this] { PromptNewVersion(); });
    ui::ThreadManager::PostTask(kMiscThread,
                                ToWeakCallback([prompt] { CheckVersionThread(prompt); }));
}

void CMainWnd::CheckVersionThread(const std::function<void()>& prompt) {
    // Only a positive check posts anything; otherwise the user sees nothing.
    if (CheckNewVersion()) {
        ui::ThreadManager::PostTask(kMainThread, [prompt] { prompt(); });
    }
}

void CMainWnd::PromptNewVersion() {
    // Any answer other than 1 leaves without opening a link.
    if (ShowMsgBox(this, L"新版本更新", L"发现新版本，是否更新") != 1) {
        return;
    }
    const std::wstring url = CAppContext::Instance().GetLatestVersionUrl();
    // An update that could have been swapped on the way is never opened.
    if (!url.empty() && IsPrivateServiceAddress(WideToUtf8(url))) {
        OpenWebLink(url);
    }
}

void CMainWnd::AskAndClose() {
    if (ShowMsgBox(this, L"退出应用", L"是否要关闭应用？") == 1) {
        Close();
    }
}

void CMainWnd::OnWindowDestroyed() {
    // The notifier set in OnInitWindow is removed before the quit is posted.
    SetPdfOpenFailureNotifier(nullptr);
    ui::PostQuitMessage();
}

CMainWnd* GetMainWnd() {
    // Returns null when the main window is absent or is not a CMainWnd.
    return dynamic_cast<CMainWnd*>(GetMainWindow());
}
