// A picture of the several-pages-per-sheet window with a preview, for the documentation. Taken
// only when PZ_SCREENSHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb for the
// committed one); otherwise the test is skipped.

#include <cstdlib>
#include <string>

#include "kit/host/window_service.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/merge_single_page_wnd.h"

namespace {

class ScreenshotMergeSinglePage : public ToolWindowTest {};

TEST_F(ScreenshotMergeSinglePage, ScreenshotOfTheSheetPreview) {
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    CMergeSinglePageWnd window;
    ui::WindowCreateParam param;
    param.title = L"合并一页";
    ASSERT_TRUE(ui::CreateNativeWindow(window, param));
    window.ShowWindow();
    uitest::WriteNumberedPdf(File("invoices.pdf"), 5);
    uitest::WritePng(File("receipt.png"), 300, 420);
    window.AddFile(File("invoices.pdf"));
    window.AddFile(File("receipt.png"));
    RunTasks();
    driver->WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(driver->SavePicture(window, std::string(folder) + "/merge-single-page-window.png"));
    CloseWindow(window);
}

}  // namespace
