#pragma once
// A private X desktop for tests that need a real window manager: an Xvfb server on a display
// number it picks itself (so parallel tests never share one) with openbox on it, and a client
// of that display that reads what the window manager keeps (the stacking order, each window's
// transient-for hint) and acts like the user's pointer through the XTest extension (xdotool).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace uitest {

// Starts `argv` with `environment` ("NAME=value" entries), its output appended to `log`; the
// process id, or -1 (with the reason in `error`).
pid_t StartProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                   const std::filesystem::path& log, std::string& error);
// Waits for the process to end; its exit status (128 + signal when killed), or -1 once
// `timeoutMs` has gone by (the process is killed then).
int WaitForProcess(pid_t pid, int timeoutMs);
// This process's environment without the entries named in `drop`, plus `add`.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& drop, const std::vector<std::string>& add);

class XDesktop {
public:
    XDesktop() = default;
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Starts the server and the window manager, logging into `folder`; false with Error() set when
    // either does not come up (missing programs included).
    bool Start(const std::filesystem::path& folder);
    // ":N".
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    void Stop();

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_error;
};

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool IsConnected() const { return m_connection != nullptr; }
    // Whether a window manager that follows the EWMH runs on the display.
    bool HasWindowManager();
    // The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
    std::vector<uint32_t> Stacking();
    // The window that has the focus as the window manager tells (_NET_ACTIVE_WINDOW); 0 for none.
    uint32_t ActiveWindow();
    // WM_TRANSIENT_FOR of the window; 0 without one.
    uint32_t TransientFor(uint32_t window);
    // Returns once the window manager has handled everything sent to it before the call: it
    // answers a frame-extents request of a window made for that. False after `timeoutMs`.
    bool SyncWithWindowManager(int timeoutMs);
    // Changes the property `name` of `window` (a new value each time), so that its owner gets a
    // property notice after every event the server sent it before.
    void Mark(uint32_t window, const char* name);
    uint32_t Atom(const char* name);
    // Where the window's top-left pixel lies on the screen; false when the server does not say.
    bool Origin(uint32_t window, int& x, int& y);

    // The user's mouse and keyboard; each is false when it could not be sent.
    // A left click at a point of the screen.
    bool Click(int x, int y);
    // A left press and release at a point with nothing between them, as a touchpad tap gives.
    bool Tap(int x, int y);
    // The pointer goes to a point (with the buttons held as they are).
    bool MovePointer(int x, int y);
    // The left button goes down at a point, and up where the pointer is.
    bool LeftDown(int x, int y);
    bool LeftUp();
    // A key ("Escape") pressed and released, to the window that has the keyboard.
    bool PressKey(const std::string& key);

private:
    bool RunXdotool(std::vector<std::string> arguments);
    std::vector<uint32_t> WindowList(uint32_t window, const char* property, uint32_t type);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_marks = 0;
    uint32_t m_root = 0;
    std::string m_display;
};

}  // namespace uitest
