// Pictures of the single-file save tools and the export tools, each opened through its card
// with a file in it, for the documentation. They are taken only when PZ_SCREENSHOT_DIR names a
// folder (run under Xvfb with QT_QPA_PLATFORM=xcb for the committed ones); otherwise the test
// is skipped.

#include <cstdlib>
#include <string>

#include "app/text_util.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"

namespace {

class ToolWindowPicturesTest : public ProgramTest {};

TEST_F(ToolWindowPicturesTest, ScreenshotsOfTheToolWindowsWithAFile) {
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    const std::string base = folder;
    StartSignedIn("oPz-pictures-0001", "截图用户", false);
    const std::wstring pdf = Utf8ToWide(temp.Path("季度报告.pdf").string());
    uitest::WriteNumberedPdf(pdf, 10);

    struct Shot {
        int card;
        const char* file;
    };
    const Shot shots[] = {
        {12, "compress-window.png"},    {3, "rotate-window.png"},       {11, "watermark-window.png"},
        {13, "page-number-window.png"}, {14, "export-images-window.png"}, {8, "pages-to-images-window.png"},
    };
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        for (const Shot& shot : shots) {
            ASSERT_TRUE(run.ClickCard(shot.card));
            CBaseWnd* window = run.ToolWindow(shot.card);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(run.DropOn(*window, L"upload_box", {pdf}));
            run.Settle();
            run.driver.WaitUntil([] { return false; }, 400);
            EXPECT_TRUE(run.driver.SavePicture(*window, base + "/" + shot.file));
            window->Close();
            run.Settle();
        }
    });
}

}  // namespace
