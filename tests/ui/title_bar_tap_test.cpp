// A tap on the main window's title bar under a real window manager (openbox on a private Xvfb
// display): after a tool window was opened with a click on its card and closed with Escape, a
// press and release at once on the title bar, as a touchpad tap gives, is a click and no move.
// The pointer then goes elsewhere with no button held and the window stays where it was; the
// next click (on the card again) reaches the program. A drag on the title bar still moves it.
// All of it comes through the X server as from the user's own mouse and keyboard, the tap several
// times over: a move started by a tap is a race the window manager does not always lose.
// The program runs in a child process on a desktop of its own (desktop_run.h).

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdint>
#include <string>

#include "tests/ui/desktop_run.h"
#include "tests/ui/program_fixture.h"
#include "ui/base_wnd.h"
#include "ui/card_item_ui.h"
#include "ui/main_wnd.h"

namespace {

constexpr int kPageNumberCard = 13;
constexpr int kTaps = 5;
// A runaway guard only, far above what a sanitized run on a busy machine needs.
constexpr int kWindowManagerTimeoutMs = 30000;

class TitleBarTapUnderWindowManager : public ProgramTest {
protected:
    void RunProgramOn(const std::string& display);
};

void TitleBarTapUnderWindowManager::RunProgramOn(const std::string& display) {
    uitest::XClient x(display);
    ASSERT_TRUE(x.IsConnected()) << display;
    ASSERT_TRUE(x.HasWindowManager());
    StartSignedIn("oPz-title-tap-0001", "窗口用户", false);

    RunProgram([&](ProgramRun& run) {
        ui::TestDriver& driver = run.driver;
        const auto idOf = [&](ui::Window& window) { return static_cast<uint32_t>(driver.NativeId(window)); };
        run.Settle();
        const uint32_t mainId = idOf(run.main);
        ASSERT_TRUE(driver.WaitUntil([&] { return mainId != 0 && x.ActiveWindow() == mainId; },
                                     kWindowManagerTimeoutMs))
            << "active:" << uitest::DescribeWindows({x.ActiveWindow()});
        uitest::DesktopSettle settle(x, driver, mainId, kWindowManagerTimeoutMs);
        ASSERT_TRUE(settle());

        int left = 0;
        int top = 0;
        ASSERT_TRUE(x.Origin(mainId, left, top));
        const ui::UiRect screen = driver.ScreenRect(run.main);
        // The middle of the title bar, away from its buttons.
        const int tapX = (screen.left + screen.right) / 2;
        const int tapY = screen.top + 24;
        const CCardItemUI* card = run.Card(kPageNumberCard);
        ASSERT_NE(card, nullptr);
        const ui::UiRect& cardRect = card->GetRect();
        const int cardX = screen.left + cardRect.left + cardRect.Width() / 2;
        const int cardY = screen.top + cardRect.top + cardRect.Height() / 2;

        // Each round opens the tool window with a click on its card, which also shows that the
        // click after the tap before reached the program; the last round has no tap of its own.
        for (int round = 1; round <= kTaps + 1; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_TRUE(x.Click(cardX, cardY));
            ASSERT_TRUE(settle());
            run.Settle();
            CBaseWnd* tool = run.ToolWindow(kPageNumberCard);
            ASSERT_NE(tool, nullptr) << "the click on the card did not reach the program";
            const uint32_t toolId = idOf(*tool);
            ASSERT_TRUE(driver.WaitUntil([&] { return x.ActiveWindow() == toolId; }, kWindowManagerTimeoutMs));

            ASSERT_TRUE(x.PressKey("Escape"));
            ASSERT_TRUE(driver.WaitUntil([&] { return run.ToolWindow(kPageNumberCard) == nullptr; },
                                         kWindowManagerTimeoutMs))
                << "Escape did not close the tool window";
            ASSERT_TRUE(settle());
            if (round > kTaps) break;

            ASSERT_TRUE(x.Tap(tapX, tapY));
            ASSERT_TRUE(settle());
            ASSERT_TRUE(x.MovePointer(tapX + 150, tapY + 120));
            ASSERT_TRUE(settle());
            int leftNow = 0;
            int topNow = 0;
            ASSERT_TRUE(x.Origin(mainId, leftNow, topNow));
            ASSERT_EQ(leftNow, left) << "the window followed the pointer after the tap";
            ASSERT_EQ(topNow, top) << "the window followed the pointer after the tap";
        }

        // A drag still moves the window: the window manager takes it once the pointer has gone
        // past the drag distance, and the window follows from there.
        const int distance = QApplication::startDragDistance();
        ASSERT_TRUE(x.LeftDown(tapX, tapY));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(x.MovePointer(tapX - distance - 5, tapY));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(x.MovePointer(tapX - 80, tapY - 50));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(x.LeftUp());
        ASSERT_TRUE(settle());
        int leftNow = 0;
        int topNow = 0;
        ASSERT_TRUE(x.Origin(mainId, leftNow, topNow));
        // It follows from where the move started, at most the way to there behind the pointer.
        EXPECT_GE(leftNow - left, -80);
        EXPECT_LE(leftNow - left, -80 + distance + 5);
        EXPECT_EQ(topNow - top, -50);
    });
}

TEST_F(TitleBarTapUnderWindowManager, ATapOnTheTitleBarLeavesTheWindowWhereItWas) {
    if (const char* display = uitest::ChildDisplay()) {
        RunProgramOn(display);
        return;
    }
    uitest::XDesktop desktop;
    if (!desktop.Start(temp.Path("desktop"))) GTEST_SKIP() << "no desktop to run on: " << desktop.Error();
    uitest::RunCurrentTestOn(desktop, temp.Path("program.log"));
}

}  // namespace
