/*
 * Runs the current gtest case again in a child process of this same test binary on a given X
 * display, and waits for that display to go quiet. RunCurrentTestOn limits the child to the one
 * case, removes the sharding and output variables so the child runs it alone, and sets DISPLAY,
 * the Qt platform and the variable that ChildDisplay reads there. It then requires exit status 0
 * and a passed line in the child's log. DesktopSettle repeats three rounds: sync with the window
 * manager, set a property mark on a window, wait until MarkWatcher has counted the PropertyNotify
 * for that atom, then process the driver's events.
 */
#include "tests/ui/desktop_run.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>

#include <cstdlib>
#include <sstream>

#include "tests/app/temp_folder.h"

namespace uitest {

namespace {

// Set in the child: the display the program runs on.
constexpr char kDisplayVariable[] = "PZ_DESKTOP_TEST_DISPLAY";
// A runaway guard only, far above what a sanitized run on a busy machine needs.
constexpr int kProgramTimeoutMs = 300000;

}  // namespace

const char* ChildDisplay() { return std::getenv(kDisplayVariable); }

void RunCurrentTestOn(const XDesktop& desktop, const std::filesystem::path& log) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    std::string error;
    const pid_t child = StartProcess(
        {"/proc/self/exe", "--gtest_filter=" + filter},
        EnvironmentWith({"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT"},
                        {"DISPLAY=" + desktop.Display(), "QT_QPA_PLATFORM=xcb",
                         std::string(kDisplayVariable) + "=" + desktop.Display()}),
        log, error);
    ASSERT_GT(child, 0) << error;
    const int status = WaitForProcess(child, kProgramTimeoutMs);
    const std::string output = TempFolder::Read(log);
    EXPECT_EQ(status, 0) << output;
    // A child with a filter matching no case also exits 0. Only the passed line proves the case
    // ran.
    if (status == 0) {
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the case did not run:\n" << output;
    }
}

std::string DescribeWindows(const std::vector<uint32_t>& windows) {
    std::ostringstream text;
    text << std::hex;
    for (uint32_t window : windows) text << " 0x" << window;
    return text.str();
}

MarkWatcher::MarkWatcher(uint32_t atom) : m_atom(atom) { QCoreApplication::instance()->installNativeEventFilter(this); }

MarkWatcher::~MarkWatcher() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool MarkWatcher::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    // Only xcb events are examined; any other type is passed through untouched.
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The 0x7F mask clears the high bit X sets on events delivered by SendEvent, so those match
    // too.
    if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == m_atom) {
        ++seen;
    }
    // Returning false leaves every event for Qt to handle as usual.
    return false;
}

DesktopSettle::DesktopSettle(XClient& x, ui::TestDriver& driver, uint32_t markedWindow, int timeoutMs)
    : m_x(x),
      m_driver(driver),
      m_markedWindow(markedWindow),
      m_timeoutMs(timeoutMs),
      m_watcher(x.Atom("PZ_TEST_MARK")) {}

bool DesktopSettle::operator()() {
    for (int round = 0; round < 3; ++round) {
        if (!m_x.SyncWithWindowManager(m_timeoutMs)) return false;
        // The count taken before the mark means only a notify from this round ends the wait.
        const int before = m_watcher.seen;
        m_x.Mark(m_markedWindow, "PZ_TEST_MARK");
        // A timeout in any round makes the settle fail.
        if (!m_driver.WaitUntil([&] { return m_watcher.seen > before; }, m_timeoutMs)) return false;
        m_driver.ProcessEvents();
    }
    return m_x.SyncWithWindowManager(m_timeoutMs);
}

}  // namespace uitest
