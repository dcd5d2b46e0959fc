// Owned windows and modal windows under a real window manager (openbox on a private Xvfb
// display): the program's own windows are opened as the user does (the page-number tool through
// its card and its "成功" box after a save, the about, login and user-info windows), and a real
// click on an owner leaves what it owns above it, as the X server's stacking order and each
// window's transient-for hint tell; a modal window keeps the focus.
// Qt picks its platform once per process, so each case runs the program in a child process of
// its own on the xcb platform; the parent starts and stops the desktop around it.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/host/window_service.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "tests/ui/x_desktop.h"
#include "ui/base_wnd.h"
#include "ui/main_wnd.h"

namespace fs = std::filesystem;

namespace {

// Set in the child: the display the program runs on.
constexpr char kDisplayVariable[] = "PZ_STACKING_TEST_DISPLAY";
constexpr int kPageNumberCard = 13;
// Runaway guards only, far above what a sanitized run on a busy machine needs.
constexpr int kProgramTimeoutMs = 300000;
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

std::string Describe(const std::vector<uint32_t>& stacking) {
    std::ostringstream text;
    text << std::hex;
    for (uint32_t window : stacking) text << " 0x" << window;
    return text.str();
}

// Counts the notices of a property change the program has handled, so the test knows when the
// program has seen every event sent to it before the change.
class MarkWatcher : public QAbstractNativeEventFilter {
public:
    explicit MarkWatcher(uint32_t atom) : m_atom(atom) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~MarkWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    MarkWatcher(const MarkWatcher&) = delete;
    MarkWatcher& operator=(const MarkWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == m_atom) {
            ++seen;
        }
        return false;
    }

    int seen = 0;

private:
    uint32_t m_atom;
};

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
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const fs::path log = temp.Path("program.log");
    std::string error;
    const pid_t child = uitest::StartProcess(
        {"/proc/self/exe", "--gtest_filter=" + filter},
        uitest::EnvironmentWith({"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT"},
                                {"DISPLAY=" + desktop.Display(), "QT_QPA_PLATFORM=xcb",
                                 std::string(kDisplayVariable) + "=" + desktop.Display()}),
        log, error);
    ASSERT_GT(child, 0) << error;
    const int status = uitest::WaitForProcess(child, kProgramTimeoutMs);
    const std::string output = TempFolder::Read(log);
    EXPECT_EQ(status, 0) << output;
    if (status == 0) {
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the case did not run:\n" << output;
    }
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
        ASSERT_TRUE(isManaged(idOf(run.main))) << Describe(x.Stacking());
        MarkWatcher watcher(x.Atom("PZ_TEST_MARK"));
        // Returns once the window manager has handled what was sent to it, the program what the
        // server sent it until then, and the window manager what the program did about that.
        const auto settleDesktop = [&] {
            for (int round = 0; round < 3; ++round) {
                if (!x.SyncWithWindowManager(kWindowManagerTimeoutMs)) return false;
                const int before = watcher.seen;
                x.Mark(idOf(run.main), "PZ_TEST_MARK");
                if (!driver.WaitUntil([&] { return watcher.seen > before; }, kWindowManagerTimeoutMs)) return false;
                driver.ProcessEvents();
            }
            return x.SyncWithWindowManager(kWindowManagerTimeoutMs);
        };

        // `chain`: the main window first, each next one owned by the one before; the last is modal
        // when `modal`. Clicks like the user and checks that each is still above its owner.
        const auto clickAndCheck = [&](const std::vector<ui::Window*>& chain, bool modal) {
            std::vector<uint32_t> ids;
            for (ui::Window* window : chain) {
                ids.push_back(idOf(*window));
                ASSERT_TRUE(isManaged(ids.back())) << Describe(x.Stacking());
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
                EXPECT_LT(at(ids[i - 1]), at(ids[i])) << "window " << i << " went below its owner:" << Describe(stacking);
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
    if (const char* display = std::getenv(kDisplayVariable)) {
        RunProgramOn(display);
    } else {
        RunOnOwnDesktop();
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, StackingUnderWindowManager, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StackingCase>& info) { return std::string(info.param.name); });

}  // namespace
