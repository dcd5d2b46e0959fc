// Pictures of the program's windows for the documentation: the main window with its cards, the
// login window with a code, the user-info window and the split window with a file and a rule.
// They are taken only when PZ_SCREENSHOT_DIR names a folder (run under Xvfb with
// QT_QPA_PLATFORM=xcb for the committed ones); otherwise the test is skipped.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/text_util.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/card_item_ui.h"
#include "ui/login_wnd.h"
#include "ui/main_wnd.h"

namespace {

class WindowPicturesTest : public ProgramTest {};

TEST_F(WindowPicturesTest, ScreenshotsOfMainLoginUserInfoAndSplitWindows) {
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    }
    const std::string base = folder;
    const std::wstring pdf = Utf8ToWide(temp.Path("季度报告.pdf").string());
    uitest::WriteNumberedPdf(pdf, 10);

    RunProgram([&](ProgramRun& run) {
        auto paint = [&] { run.driver.WaitUntil([] { return false; }, 400); };
        run.Settle();
        run.driver.OnNextModal([&](ui::Window& login) {
            run.Settle();
            paint();
            EXPECT_TRUE(run.driver.SavePicture(login, base + "/login-window.png"));
            for (int poll = 0; poll < 3 && !login.IsClosing(); ++poll) {
                run.driver.AdvanceClock(CLoginWnd::kPollIntervalMs);
                run.Settle();
            }
            if (!login.IsClosing()) {
                ADD_FAILURE() << "not signed in";
                login.Close();
            }
        });
        ASSERT_TRUE(run.driver.Click(run.main, L"head_img_btn"));

        // The pointer rests on a card, which shows its hover border.
        ASSERT_NE(run.Card(2), nullptr);
        const ui::UiRect card = run.Card(2)->GetRect();
        run.driver.MoveTo(run.main, {card.left + card.Width() / 2, card.top + card.Height() / 2});
        paint();
        EXPECT_TRUE(run.driver.SavePicture(run.main, base + "/main-window.png"));

        run.driver.OnNextModal([&](ui::Window& info) {
            paint();
            EXPECT_TRUE(run.driver.SavePicture(info, base + "/user-info-window.png"));
            info.Close();
        });
        ASSERT_TRUE(run.driver.Click(run.main, L"head_img_btn"));

        ASSERT_TRUE(run.ClickCard(2));
        CBaseWnd* split = run.ToolWindow(2);
        ASSERT_NE(split, nullptr);
        ASSERT_TRUE(run.DropOn(*split, L"upload_box", {pdf}));
        ASSERT_TRUE(run.driver.Type(*split, L"page_edit", L"1,3,6-8"));
        paint();
        EXPECT_TRUE(run.driver.SavePicture(*split, base + "/split-window.png"));
    });
}

}  // namespace
