#pragma once
// The program's main window: "MainWnd.xml" with its own title bar, the card grid ("cardlist",
// class "CardLayout"), the head-image, about and close buttons. The close button asks before
// closing; any other way of closing closes at once; once destroyed, the program ends. Once
// shown it sends the login log and checks for a new version in the background.
// UI thread only.

#include <functional>
#include <string>

#include "kit/control/button.h"
#include "kit/window/window_impl_base.h"

class CCardLayoutUI;

class CMainWnd : public ui::WindowImplBase {
public:
    CMainWnd() = default;

    std::wstring GetLayoutFolder() const override;
    std::wstring GetLayoutFile() const override;
    // The card grid for the layout's class "CardLayout" (exactly that name); null for others.
    ui::Control* CreateCustomControl(const std::wstring& className) override;

    // The head-image button shows the signed-in user's picture, else the default one.
    void UpdateHeadImage();
    // Runs the login window while nobody is signed in, else the user-info window; returns when
    // it is closed.
    void ShowLoginOrUserInfo();
    // Starts the version check: the service is asked on MiscThread and, when it names a newer
    // version, the user is asked here whether to download it.
    void CheckVersion();

    CCardLayoutUI* GetCardLayout() const { return cardLayout; }

protected:
    void OnInitWindow() override;
    // Ends the program's loop.
    void OnWindowDestroyed() override;

private:
    // Asks "是否要关闭应用？" and closes on confirmation.
    void AskAndClose();
    void ShowAbout();
    // "发现新版本，是否更新"; on confirmation the download address goes to the browser.
    void PromptNewVersion();
    // On MiscThread: asks the service and, for a newer version, posts `prompt` to the UI thread.
    static void CheckVersionThread(const std::function<void()>& prompt);

    CCardLayoutUI* cardLayout = nullptr;
    ui::Button* headImageButton = nullptr;
};

// The main window while it exists, else null. UI thread.
CMainWnd* GetMainWnd();
