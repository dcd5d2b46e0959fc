/*
 * Starts a private X desktop, an Xvfb server that reports its display number through a pipe with
 * openbox run on that display, and talks to it through an xcb connection. Helper processes are
 * spawned with posix_spawnp, their output is appended to a log file, and they are reaped by
 * polling waits that kill them on timeout. XDesktop::Start must succeed before its display is
 * used, and Stop ends the window manager before the server. XClient reads EWMH properties of the
 * root window, such as the stacking order, the active window and the manager check. It moves the
 * pointer and presses keys by running xdotool on the same display.
 */
#include "tests/ui/x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

// The process environment, read by EnvironmentWith.
extern char** environ;

namespace uitest {

namespace {

// Generous bounds for a sanitized build on a busy machine: a server or window manager that
// needs longer is taken as broken.
constexpr int kStartTimeoutMs = 60000;
// The bound on each xdotool run.
constexpr int kToolTimeoutMs = 60000;

using Clock = std::chrono::steady_clock;

// xcb allocates replies with malloc, so they are released with free.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Own(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

// The pointers point into the strings' own buffers and end with a null entry, so `strings` must
// outlive the result and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Whether the process still runs; once it has ended (and is reaped here) `pid` becomes -1.
bool IsRunning(pid_t& pid) {
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) != 0) pid = -1;
    return pid > 0;
}

// Sends SIGTERM, then waits up to 10 s. The pid is reset, so a second Stop does nothing.
void Terminate(pid_t& pid) {
    if (!IsRunning(pid)) return;
    kill(pid, SIGTERM);
    WaitForProcess(pid, 10000);  // killed outright after that
    pid = -1;
}

}  // namespace

// Stdin reads /dev/null, stdout is appended to `log` (created 0600), and stderr duplicates stdout.
// The program is found on PATH, and `environment` is the whole environment of the child. Returns
// -1 with `error` set when spawning fails.
pid_t StartProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                   const std::filesystem::path& log, std::string& error) {
    // Descriptors opened without close-on-exec are inherited (the server's display pipe).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Comes after the open of descriptor 1, so stderr goes to the log too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = argv[0] + ": " + std::strerror(result);
        return -1;
    }
    return pid;
}

// Polls every 5 ms. Returns the exit code, or 128 plus the signal number (SIGTERM, 15, gives 143).
// On a waitpid error it returns -1; on timeout it kills and reaps the process, then returns -1.
int WaitForProcess(pid_t pid, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Copies the environment without the names in `drop` and the names `add` redefines, then appends
// `add`. With DISPLAY=:0 present and add {"DISPLAY=:5"}, only DISPLAY=:5 remains. An entry without
// '=' is its own name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& drop, const std::vector<std::string>& add) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& d : drop) dropped = dropped || d == name;
        for (const std::string& a : add) dropped = dropped || a.substr(0, a.find('=')) == name;
        if (!dropped) result.push_back(text);
    }
    result.insert(result.end(), add.begin(), add.end());
    return result;
}

// ---- the desktop

XDesktop::~XDesktop() { Stop(); }

// The window manager goes first, while its server still runs.
void XDesktop::Stop() {
    Terminate(m_windowManager);
    Terminate(m_server);
}

bool XDesktop::Start(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "config");
    // The server writes its display number into the pipe once it takes connections.
    int pipeEnds[2];
    if (pipe2(pipeEnds, 0) != 0) {
        m_error = "pipe: " + std::string(std::strerror(errno));
        return false;
    }
    // Keeps the read end out of the server.
    fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
    m_server = StartProcess({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1280x900x24", "-nolisten",
                      "tcp", "-noreset"},
                     EnvironmentWith({}, {}), folder / "xvfb.log", m_error);
    // With the parent's write end closed, read returns 0 once Xvfb exits, so the loop below stops
    // instead of waiting out the deadline.
    close(pipeEnds[1]);
    std::string number;
    if (m_server > 0) {
        const auto end = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
        pollfd wait{pipeEnds[0], POLLIN, 0};
        // Reads until a newline or the deadline. The 100 ms poll timeout lets the deadline be
        // checked while nothing arrives.
        while (number.find('\n') == std::string::npos && Clock::now() < end) {
            if (poll(&wait, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<size_t>(got));
        }
    }
    close(pipeEnds[0]);
    // Without a full line the start failed. An error from StartProcess is kept over the generic
    // one.
    if (number.find('\n') == std::string::npos) {
        if (m_error.empty()) m_error = "Xvfb did not start (see " + (folder / "xvfb.log").string() + ")";
        Stop();
        return false;
    }
    // A reply of "1\n" gives the display ":1".
    m_display = ":";
    m_display += number.substr(0, number.find('\n'));

    // The system's openbox settings, never a user's.
    m_windowManager = StartProcess({"openbox", "--sm-disable"},
                            EnvironmentWith({"SESSION_MANAGER"}, {"DISPLAY=" + m_display,
                                                                  "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                                                  "HOME=" + folder.string()}),
                            folder / "openbox.log", m_error);
    if (m_windowManager <= 0) {
        Stop();
        return false;
    }
    XClient client(m_display);
    const auto end = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // A failed connection leaves the loop at once and is reported below.
    while (client.IsConnected() && !client.HasWindowManager()) {
        if (!IsRunning(m_windowManager) || Clock::now() > end) {
            m_error = "openbox did not start (see " + (folder / "openbox.log").string() + ")";
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Success requires both a connection and a running manager.
    if (!client.IsConnected()) {
        m_error = "no connection to " + m_display;
        Stop();
        return false;
    }
    return true;
}

// ---- the client

XClient::XClient(const std::string& display) : m_display(display) {
    int screenNumber = 0;
    // xcb_connect sets `screenNumber` from the display string.
    m_connection = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Walks the screen list to that screen, stopping at its end.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    m_root = screens.data->root;
}

XClient::~XClient() {
    if (m_connection) xcb_disconnect(m_connection);
}

// The atom is created when missing; the result is 0 without a reply.
uint32_t XClient::Atom(const char* name) {
    auto reply = Own(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

// Reads up to 65536 32-bit units of the property, with the length counted in 4-byte units. The
// result is empty without a connection or reply, or when the format is not 32. The byte length
// divided by 4 gives the count.
std::vector<uint32_t> XClient::WindowList(uint32_t window, const char* property, uint32_t type) {
    std::vector<uint32_t> windows;
    if (!m_connection) return windows;
    auto reply = Own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, Atom(property), type, 0, 1u << 16), nullptr));
    if (!reply || reply->format != 32) return windows;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    windows.assign(values, values + count);
    return windows;
}

// EWMH check: the root names a window, and that window names itself.
bool XClient::HasWindowManager() {
    const std::vector<uint32_t> check = WindowList(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.size() != 1) return false;
    // The window names itself while the manager that made it runs.
    const std::vector<uint32_t> self = WindowList(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    return self.size() == 1 && self[0] == check[0];
}

// Bottom to top, as EWMH orders this list, so a higher index is higher on screen.
std::vector<uint32_t> XClient::Stacking() {
    return WindowList(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

// 0 when no window is active.
uint32_t XClient::ActiveWindow() {
    const std::vector<uint32_t> active = WindowList(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active[0];
}

// Each call writes a new counter value as one CARDINAL, so successive marks on a window always
// differ. The flush sends it at once.
void XClient::Mark(uint32_t window, const char* name) {
    if (!m_connection) return;
    ++m_marks;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, Atom(name), XCB_ATOM_CARDINAL, 32, 1, &m_marks);
    xcb_flush(m_connection);
}

uint32_t XClient::TransientFor(uint32_t window) {
    const std::vector<uint32_t> owner = WindowList(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return owner.empty() ? 0 : owner[0];
}

// Creates an unmapped 1x1 probe and asks the manager, through the root, for its frame extents.
// Polls every 2 ms until the probe holds four _NET_FRAME_EXTENTS values or the time runs out. The
// probe is destroyed either way.
bool XClient::SyncWithWindowManager(int timeoutMs) {
    if (!m_connection) return false;
    const xcb_window_t probe = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, probe, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    while (!answered && Clock::now() < end) {
        answered = WindowList(probe, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4;
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xcb_destroy_window(m_connection, probe);
    xcb_flush(m_connection);
    return answered;
}

// The window's top-left corner in root coordinates; false without a connection or reply.
bool XClient::Origin(uint32_t window, int& x, int& y) {
    if (!m_connection) return false;
    auto reply = Own(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!reply) return false;
    x = reply->dst_x;
    y = reply->dst_y;
    return true;
}

// Output is discarded. Success requires xdotool to exit with 0 within kToolTimeoutMs.
bool XClient::RunXdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    std::string error;
    const pid_t pid =
        StartProcess(std::move(arguments), EnvironmentWith({}, {"DISPLAY=" + m_display}), "/dev/null", error);
    return pid > 0 && WaitForProcess(pid, kToolTimeoutMs) == 0;
}

bool XClient::Click(int x, int y) {
    return RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// Presses and releases button 1 as two separate xdotool actions, where Click uses its click
// command.
bool XClient::Tap(int x, int y) {
    return RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mouseup", "1"});
}

bool XClient::MovePointer(int x, int y) { return RunXdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

// Leaves button 1 down until LeftUp.
bool XClient::LeftDown(int x, int y) {
    return RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
}

bool XClient::LeftUp() { return RunXdotool({"mouseup", "1"}); }

// `key` is passed to xdotool as given.
bool XClient::PressKey(const std::string& key) { return RunXdotool({"key", key}); }

}  // namespace uitest
