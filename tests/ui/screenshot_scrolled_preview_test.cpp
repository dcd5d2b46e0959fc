// A picture of the split window with a long preview scrolled towards its end, for the
// documentation. Taken only when PZ_SCREENSHOT_DIR names a folder (run under Xvfb with
// QT_QPA_PLATFORM=xcb); otherwise skipped.

#include <cstdlib>
#include <string>

#include "kit/control/rich_edit.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/split_wnd.h"

namespace {

class ScreenshotSplitTest : public ToolWindowTest {};

TEST_F(ScreenshotSplitTest, ScreenshotOfAScrolledLongPreview)
{
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    uitest::WriteNumberedPdf(File("annual-report.pdf"), 200);
    window.AddFile(File("annual-report.pdf"));
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"1-199"));
    auto* desc = driver->Find<ui::RichEdit>(window, L"desc_edit");
    ASSERT_NE(desc, nullptr);
    ui::UiPoint centre;
    ASSERT_TRUE(driver->CentreOf(window, L"desc_edit", centre));
    for (int notch = 0; notch < 40; ++notch) driver->Wheel(window, centre, -120);
    EXPECT_GT(desc->GetScrollPos(), 0);
    driver->WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(driver->SavePicture(window, std::string(folder) + "/split-window-scrolled-preview.png"));
    CloseWindow(window);
}

}  // namespace
