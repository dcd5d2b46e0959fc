// A picture of the main window with a card focused from the keyboard, for the documentation.
// Taken only when PZ_SCREENSHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb);
// otherwise skipped.

#include <cstdlib>
#include <string>

#include "tests/ui/host_fixture.h"
#include "ui/main_wnd.h"

namespace {

TEST_F(HostTest, ScreenshotOfAFocusedCard)
{
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    auto* main = new CMainWnd();
    ui::WindowCreateParam param;
    param.deleteOnDestroy = true;
    param.title = L"Pelzorvin PDF 工具箱";
    ASSERT_TRUE(ShowNew(*main, param));
    // The title bar's three buttons, then the first card; one step right and one down.
    for (int press = 0; press < 4; ++press) driver->PressKey(*main, ui::Key::Tab);
    driver->PressKey(*main, ui::Key::Right);
    driver->PressKey(*main, ui::Key::Down);
    driver->WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(driver->SavePicture(*main, std::string(folder) + "/main-window-focused-card.png"));
    main->Close();
    driver->ProcessEvents();
}

}  // namespace
