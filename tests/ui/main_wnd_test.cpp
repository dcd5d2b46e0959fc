// The main window's own behaviour: its layout's controls, the close button that asks first, the
// desktop's close that does not, and the end of the program's loop when the window is gone.

#include "kit/control/button.h"
#include "kit/control/label.h"
#include "kit/host/qt_message_loop.h"
#include "tests/ui/host_fixture.h"
#include "ui/card_layout_ui.h"
#include "ui/main_wnd.h"

namespace {

// Opens a CMainWnd on the host fixture and drives it. Its layout must expose the card grid and
// three title-bar buttons. Its close button must ask first and close the window only when confirm
// is pressed, not on cancel or Escape. A close from the desktop must end the window without a
// question. Windows are created with deleteOnDestroy, so the tests watch a weak flag rather than
// the pointer to see that the window is gone, and they read the current Qt message loop for a quit
// request.
class MainWndTest : public HostTest {
protected:
    CMainWnd* Open()
    {
        auto* window = new CMainWnd();
        ui::WindowCreateParam param;
        param.deleteOnDestroy = true;
        EXPECT_TRUE(ShowNew(*window, param));
        return window;
    }

    static bool QuitRequested()
    {
        // With no current loop there is nothing to quit, so that counts as false.
        return ui::QtMessageLoop::Current() && ui::QtMessageLoop::Current()->IsQuitRequested();
    }
};

std::wstring LabelText(ui::Window& window, const std::wstring& name)
{
    auto* label = dynamic_cast<ui::Label*>(window.FindControl(name));
    // "<missing>" makes an absent or non-label control fail the text comparison visibly instead of
    // dereferencing null.
    return label ? label->GetText() : L"<missing>";
}

TEST_F(MainWndTest, LayoutHasTheCardGridAndTheTitleBarButtons)
{
    CMainWnd* window = Open();
    EXPECT_NE(dynamic_cast<CCardLayoutUI*>(window->FindControl(L"cardlist")), nullptr);
    for (const wchar_t* name : {L"head_img_btn", L"about_btn", L"custom_close_btn"}) {
        EXPECT_NE(dynamic_cast<ui::Button*>(window->FindControl(name)), nullptr) << ui::StringUtil::ToUtf8(name);
    }
    // "cardLayout" is not a name the window builds a custom control for, so null is expected.
    EXPECT_EQ(window->CreateCustomControl(L"cardLayout"), nullptr);
    window->Close();
    // Processing events lets the close finish before the fixture tears down.
    driver->ProcessEvents();
}

TEST_F(MainWndTest, CloseButtonAsksAndOnlyAConfirmationCloses)
{
    CMainWnd* window = Open();
    const std::weak_ptr<ui::WeakFlag> alive = window->GetWeakFlag();
    std::wstring title, text;
    driver->OnNextModal([&](ui::Window& box) {
        title = LabelText(box, L"MessageTitle");
        text = LabelText(box, L"MessageText");
        driver->Click(box, L"cancel_btn");
    });
    ASSERT_TRUE(driver->Click(*window, L"custom_close_btn"));
    driver->ProcessEvents();
    EXPECT_EQ(title, L"退出应用");
    EXPECT_EQ(text, L"是否要关闭应用？");
    ASSERT_FALSE(alive.expired());
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(window->IsClosing());

    // Escape is answered like cancel: the window survives and no quit is requested.
    driver->AnswerNextModalWithKey(ui::Key::Escape);
    ASSERT_TRUE(driver->Click(*window, L"custom_close_btn"));
    driver->ProcessEvents();
    ASSERT_FALSE(alive.expired());
    EXPECT_FALSE(QuitRequested());

    driver->AnswerNextModal(L"confirm_btn");
    ASSERT_TRUE(driver->Click(*window, L"custom_close_btn"));
    driver->ProcessEvents();
    EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(driver->UnansweredModals(), 0u);
}

TEST_F(MainWndTest, TheDesktopsCloseClosesAtOnceAndEndsTheLoop)
{
    CMainWnd* window = Open();
    const std::weak_ptr<ui::WeakFlag> alive = window->GetWeakFlag();
    ASSERT_TRUE(driver->CloseFromDesktop(*window));
    driver->ProcessEvents();
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(driver->UnansweredModals(), 0u);
    EXPECT_TRUE(QuitRequested());
}

}  // namespace
