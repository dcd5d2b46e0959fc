#pragma once
// The program's main window: "MainWnd.xml" with its own title bar, the card grid ("cardlist",
// class "CardLayout"), the head-image, about and close buttons. The close button asks before
// closing; any other way of closing closes at once; once destroyed, the program ends.
// UI thread only.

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

protected:
    void OnInitWindow() override;
    // Ends the program's loop.
    void OnWindowDestroyed() override;

private:
    // Asks "是否要关闭应用？" and closes on confirmation.
    void AskAndClose();

    CCardLayoutUI* cardLayout = nullptr;
    ui::Button* headImageButton = nullptr;
};

// The main window while it exists, else null. UI thread.
CMainWnd* GetMainWnd();
