// The picture of the message box for the documentation (the main window's is taken with the
// cards and a signed-in user in screenshot_windows_test.cpp). It is taken only
// when PZ_SCREENSHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb for the
// committed ones); otherwise the test is skipped.

#include <cstdlib>
#include <string>

#include "tests/ui/host_fixture.h"
#include "ui/main_wnd.h"
#include "ui/msg_box.h"

namespace {

TEST_F(HostTest, ScreenshotOfTheMessageBox)
{
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    const std::string base = folder;

    auto* main = new CMainWnd();
    ui::WindowCreateParam param;
    param.deleteOnDestroy = true;
    param.title = L"Pelzorvin PDF 工具箱";
    ASSERT_TRUE(ShowNew(*main, param));

    bool saved = false;
    driver->OnNextModal([&](ui::Window& box) {
        driver->WaitUntil([] { return false; }, 300);
        saved = driver->SavePicture(box, base + "/message-box.png");
        driver->Click(box, L"cancel_btn");
    });
    ShowMsgBox(main, L"退出应用", L"是否要关闭应用？");
    EXPECT_TRUE(saved);
    main->Close();
    driver->ProcessEvents();
}

}  // namespace
