/*
 * Fills the signed-in user's window and handles logout. The nickname and head picture come from
 * the app context's sign-in state. Logout confirms first, then clears and saves the sign-in and
 * refreshes the main window's head image before closing.
 */
#include "ui/user_info_wnd.h"

#include "app/data_paths.h"
#include "app/file_util.h"
#include "kit/control/button.h"
#include "kit/control/label.h"
#include "kit/image/image_attribute.h"
#include "ui/click_binding.h"
#include "ui/main_wnd.h"
#include "ui/msg_box.h"

std::wstring UserHeadImagePath(const SignInState& signIn) {
    // An empty userImage would name the user folder itself, which exists but is no picture.
    if (signIn.openId.empty() || signIn.userImage.empty()) {
        return {};
    }
    const std::wstring folder = GetUserFolder();
    if (folder.empty()) {
        return {};
    }
    const std::wstring path = folder + L"/" + signIn.userImage;
    // Requires a regular file, since a folder path would also pass FileExists.
    return FileExists(path) && !FolderExists(path) ? path : std::wstring();
}

std::wstring CUserInfoWnd::GetLayoutFolder() const {
    return L"pelzorvin";
}

std::wstring CUserInfoWnd::GetLayoutFile() const {
    return L"userInfoWnd.xml";
}

void CUserInfoWnd::OnInitWindow() {
    const SignInState signIn = CAppContext::Instance().GetSignIn();
    if (auto* nick = dynamic_cast<ui::Label*>(FindControl(L"nick_lbl"))) {
        nick->SetText(signIn.userName);
    }
    if (auto* head = dynamic_cast<ui::Button*>(FindControl(L"head_img_btn"))) {
        const std::wstring path = UserHeadImagePath(signIn);
        if (!path.empty()) {
            // Without a usable head image file, the button keeps its layout's background.
            head->SetBkImage(L"file=" + ui::QuoteImageValue(path));
        }
    }
    BindClick(*this, L"logout_btn", [this] { Logout(); });
    BindClick(*this, L"close_btn", [this] { Close(); });
}

void CUserInfoWnd::Logout() {
    // Only a result of 1 counts as confirmation; any other answer leaves the user signed in.
    if (ShowMsgBox(this, L"退出登录",
                   L"退出登录不会丢失任何数据，您仍可登录该账号。是否要退出？") != 1) {
        return;
    }
    CAppContext& context = CAppContext::Instance();
    context.ClearSignIn();
    // Saves right after clearing, so the settings file no longer holds the sign-in.
    context.SaveConfig();
    if (CMainWnd* main = GetMainWnd()) {
        main->UpdateHeadImage();
    }
    Close(0);
}
