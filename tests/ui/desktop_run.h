#pragma once
// Program tests under a real window manager. Qt picks its platform once per process, so such a
// test runs again in a child process of its own on the xcb platform, on a private desktop
// (XDesktop) that the parent starts and stops around it; the child knows it is the child by the
// display it is given. DesktopSettle waits until the desktop and the program have caught up.

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/host/test_driver.h"
#include "tests/ui/x_desktop.h"

namespace uitest {

// The display of the private desktop in the child; null in the parent.
const char* ChildDisplay();

// In the parent: runs the current test again in a child on `desktop`, its output in `log`, and
// fails the test when the child fails or does not run it.
void RunCurrentTestOn(const XDesktop& desktop, const std::filesystem::path& log);

// A description of a list of X windows for failure messages.
std::string DescribeWindows(const std::vector<uint32_t>& windows);

// Counts the notices of a property change the program has handled, so the test knows when the
// program has seen every event sent to it before the change.
class MarkWatcher : public QAbstractNativeEventFilter {
public:
    explicit MarkWatcher(uint32_t atom);
    ~MarkWatcher() override;
    MarkWatcher(const MarkWatcher&) = delete;
    MarkWatcher& operator=(const MarkWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

    int seen = 0;

private:
    uint32_t m_atom;
};

// Returns (true) once the window manager has handled what was sent to it, the program what the
// server sent it until then, and the window manager what the program did about that; false when
// one of them does not answer within `timeoutMs`. `markedWindow` is one of the program's windows.
class DesktopSettle {
public:
    DesktopSettle(XClient& x, ui::TestDriver& driver, uint32_t markedWindow, int timeoutMs);
    bool operator()();

private:
    XClient& m_x;
    ui::TestDriver& m_driver;
    uint32_t m_markedWindow;
    int m_timeoutMs;
    MarkWatcher m_watcher;
};

}  // namespace uitest
