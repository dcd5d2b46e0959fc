// Owned windows and modal windows under a real window manager (openbox on a private Xvfb
// display): the program's own windows are opened as the user does (the page-number tool through
// its card and its "成功" box after a save, the about, login and user-info windows), and a real
// click on an owner leaves what it owns above it, as the X server's stacking order and each
// window's transient-for hint tell; a modal window keeps the focus.
// Each case runs the program in a child process on a desktop of its own (desktop_run.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kit/host/window_service.h"
#include "tests/ui/desktop_run.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/main_wnd.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPageNumberCard = 13;
// A runaway guard only, far above what a sanitized run on a busy machine needs.
constexpr int kWindowManagerTimeoutMs = 30000;

// What is open above the main window when the user clicks.
enum class Opens {
    ToolWindow,        // the page-number tool window
    ToolWindowAndBox,  // and its "成功" box, modal to it
    About,             // the about window, modal to the main window
    Login,             // the login window, modal to the main window (signed out)
    UserInfo,          // the user-info window, modal to the main window (signed in)
};

enum class Target { TopOwnedWindowBody, MainWindowTitleBar };

struct StackingCase {
    const char* name;
    Opens opens;
    Target target;  // TopOwnedWindowBody: the body of the window the topmost one is owned by
};

void PrintTo(const StackingCase& c, std::ostream* os) { *os << c.name; }

const StackingCase kCases[] = {
    {"ToolWindowBodyUnderBox", Opens::ToolWindowAndBox, Target::TopOwnedWindowBody},
    {"MainTitleBarUnderBox", Opens::ToolWindowAndBox, Target::MainWindowTitleBar},
    {"MainTitleBarUnderToolWindow", Opens::ToolWindow, Target::MainWindowTitleBar},
    {"MainWindowBodyUnderAbout", Opens::About, Target::TopOwnedWindowBody},
    {"MainTitleBarUnderLogin", Opens::Login, Target::MainWindowTitleBar},
    {"MainTitleBarUnderUserInfo", Opens::UserInfo, Target::MainWindowTitleBar},
};

bool Contains(const ui::UiRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

class StackingUnderWindowManager : public ProgramTest, public ::testing::WithParamInterface<StackingCase> {
protected:
    // The parent: a desktop for this case and the case again in a process of its own on it.
    void RunOnOwnDesktop();
    // The child: the program on `display`.
    void RunProgramOn(const std::string& display);
};

void StackingUnderWindowManager::RunOnOwnDesktop() {
    uitest::XDesktop desktop;
    ASSERT_TRUE(desktop.Start(temp.Path("desktop"))) << desktop.Error();
    uitest::RunCurrentTestOn(desktop, temp.Path("program.log"));
}

void StackingUnderWindowManager::RunProgramOn(const std::string& display) {
    const StackingCase& c = GetParam();
    uitest::XClient x(display);
    ASSERT_TRUE(x.IsConnected()) << display;
    ASSERT_TRUE(x.HasWindowManager());
    if (c.opens != Opens::Login) StartSignedIn("oPz-stacking-0001", "窗口用户", false);
    const fs::path input = temp.Path("in/report.pdf");
    fs::create_directories(input.parent_path());
    uitest::WriteNumberedPdf(input.wstring(), 3);
    const fs::path output = temp.Path("out/result.pdf");
    fs::create_directories(output.parent_path());

    RunProgram([&](ProgramRun& run) {
        ui::TestDriver& driver = run.driver;
        const auto idOf = [&](ui::Window& window) { return static_cast<uint32_t>(driver.NativeId(window)); };
        const auto isManaged = [&](uint32_t id) {
            return id != 0 && driver.WaitUntil(
                                  [&] {
                                      const std::vector<uint32_t> stacking = x.Stacking();
                                      return std::find(stacking.begin(), stacking.end(), id) != stacking.end();
                                  },
                                  kWindowManagerTimeoutMs);
        };
        run.Settle();
        ASSERT_TRUE(isManaged(idOf(run.main))) << uitest::DescribeWindows(x.Stacking());
        uitest::DesktopSettle settleDesktop(x, driver, idOf(run.main), kWindowManagerTimeoutMs);

        // `chain`: the main window first, each next one owned by the one before; the last is modal
        // when `modal`. Clicks like the user and checks that each is still above its owner.
        const auto clickAndCheck = [&](const std::vector<ui::Window*>& chain, bool modal) {
            std::vector<uint32_t> ids;
            for (ui::Window* window : chain) {
                ids.push_back(idOf(*window));
                ASSERT_TRUE(isManaged(ids.back())) << uitest::DescribeWindows(x.Stacking());
            }
            const size_t clicked = c.target == Target::TopOwnedWindowBody ? chain.size() - 2 : 0;
            const ui::UiRect rect = driver.ScreenRect(*chain[clicked]);
            int px = 0;
            int py = 0;
            if (c.target == Target::TopOwnedWindowBody) {
                px = rect.left + 20;
                py = rect.bottom - 20;
            } else {
                // The middle of the title bar, away from its buttons.
                px = (rect.left + rect.right) / 2;
                py = rect.top + 24;
            }
            for (size_t i = clicked + 1; i < chain.size(); ++i) {
                ASSERT_FALSE(Contains(driver.ScreenRect(*chain[i]), px, py)) << "an owned window covers the point";
            }
            ASSERT_TRUE(settleDesktop());
            ASSERT_TRUE(x.Click(px, py));
            ASSERT_TRUE(settleDesktop());
            const std::vector<uint32_t> stacking = x.Stacking();
            const auto at = [&](uint32_t id) { return std::find(stacking.begin(), stacking.end(), id) - stacking.begin(); };
            for (size_t i = 1; i < ids.size(); ++i) {
                EXPECT_EQ(x.TransientFor(ids[i]), ids[i - 1]) << "window " << i;
                EXPECT_LT(at(ids[i - 1]), at(ids[i]))
                    << "window " << i << " went below its owner:" << uitest::DescribeWindows(stacking);
            }
            if (modal) {
                EXPECT_EQ(x.ActiveWindow(), ids.back()) << "the modal window that blocks the others has the focus";
            }
        };
        // Runs the check once the modal window the click on `button` opens is up; its message
        // title, if any, goes to `title`.
        std::wstring title;
        const auto checkModal = [&](ui::Window& owner, const std::wstring& button, std::vector<ui::Window*> chain) {
            bool shown = false;
            driver.OnNextModal([&](ui::Window& modal) {
                shown = true;
                title = TextOf(modal, L"MessageTitle");
                chain.push_back(&modal);
                clickAndCheck(chain, true);
                modal.Close(ui::kCloseCommandValue);
            });
            ASSERT_TRUE(driver.Click(owner, button));
            run.Settle();
            EXPECT_TRUE(shown);
            EXPECT_EQ(driver.UnansweredModals(), 0u);
        };

        switch (c.opens) {
            case Opens::ToolWindow:
            case Opens::ToolWindowAndBox: {
                CBaseWnd* tool = run.OpenToolWindow(kPageNumberCard);
                ASSERT_NE(tool, nullptr);
                if (c.opens == Opens::ToolWindow) {
                    clickAndCheck({&run.main, tool}, false);
                    break;
                }
                ASSERT_TRUE(run.DropOn(*tool, L"upload_box", {input.wstring()}));
                driver.AnswerNextFileDialog({output.wstring()});
                checkModal(*tool, L"save_btn", {&run.main, tool});
                EXPECT_EQ(title, L"成功");
                break;
            }
            case Opens::About:
                checkModal(run.main, L"about_btn", {&run.main});
                break;
            case Opens::Login:
            case Opens::UserInfo:
                checkModal(run.main, L"head_img_btn", {&run.main});
                break;
        }
    });
}

TEST_P(StackingUnderWindowManager, OwnedWindowsStayAboveTheirOwnerAfterAClick) {
    if (const char* display = uitest::ChildDisplay()) {
        RunProgramOn(display);
    } else {
        RunOnOwnDesktop();
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, StackingUnderWindowManager, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StackingCase>& info) { return std::string(info.param.name); });

}  // namespace
