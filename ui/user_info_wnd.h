#pragma once
// The signed-in user's window ("userInfoWnd.xml"): nickname, head image and logout. Run modally
// by the main window's head-image button while someone is signed in. UI thread only.

#include <string>

#include "app/app_context.h"
#include "kit/window/window_impl_base.h"

class CUserInfoWnd : public ui::WindowImplBase {
public:
    CUserInfoWnd() = default;

    std::wstring GetLayoutFolder() const override;
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    // Asks first; on confirmation signs the user out, saves the settings file, gives the main
    // window its default head picture and closes.
    void Logout();
};

// The head image of `signIn` as a file: the user folder, "/" and its userImage; empty when
// nobody is signed in, no image was downloaded or the file is missing. Any thread.
std::wstring UserHeadImagePath(const SignInState& signIn);
