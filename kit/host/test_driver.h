#pragma once
// Drives the real Qt host from tests (run them with QT_QPA_PLATFORM=offscreen; CTest sets it).
//
// TestSession sets the kit up on the calling thread the way the program does; TestDriver acts like
// the user: it finds controls by name and sends real Qt events (pointer, keys, typing, file drops)
// to the windows, answers modal windows, file dialogs and plain notices, records what would be
// handed to the desktop, moves the timer clock and waits for the posted tasks of both threads.
// Nothing in it takes another path through the program's code than a user would.
// UI thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/color.h"
#include "kit/control/control.h"
#include "kit/host/dialog_service.h"
#include "kit/host/shell_service.h"
#include "kit/thread/clock.h"
#include "kit/window/global_manager.h"
#include "kit/window/window.h"

namespace ui {

class FrameworkThread;
class QtMessageLoop;

// One QApplication for the process (offscreen unless QT_QPA_PLATFORM says otherwise), the calling
// thread as the UI thread (identifier 0) with its posted tasks on Qt's loop, and the kit started
// from `resources`. The destructor closes the windows that are left, shuts the kit down and
// unregisters the UI thread. For tests that do not run the program's own MainThread.
class TestSession {
public:
    explicit TestSession(const ResourceParam& resources);
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    // False (with the reason) when the kit could not start from the resources.
    bool IsStarted() const { return m_started; }
    const std::string& Error() const { return m_error; }

private:
    std::unique_ptr<FrameworkThread> m_uiThread;
    std::unique_ptr<QtMessageLoop> m_loop;
    bool m_started = false;
    std::string m_error;
};

class TestDriver {
public:
    // Installs the hooks (modal runs, file dialogs, plain notices, the desktop) and a manual clock
    // for the kit's timers; the destructor removes them. One driver at a time.
    TestDriver();
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    // ---- windows and controls
    // Kit windows that have a native window, oldest first.
    std::vector<Window*> Windows() const;
    // The newest such window built from `layoutFile` ("msg.xml"), or null.
    Window* FindWindow(const std::wstring& layoutFile) const;
    Control* Find(Window& window, const std::wstring& name) const { return window.FindControl(name); }
    template <typename T>
    T* Find(Window& window, const std::wstring& name) const {
        return dynamic_cast<T*>(window.FindControl(name));
    }
    // The centre of a visible control, in window pixels; false when it is missing or hidden.
    bool CentreOf(Window& window, const std::wstring& name, UiPoint& centre) const;
    // Where the window's content lies on the screen.
    UiRect ScreenRect(Window& window) const;
    // The pointer shape the window shows now.
    CursorType Cursor(Window& window) const;
    // The platform's identifier of the window (the X window on X11); 0 before it is shown.
    uint64_t NativeId(Window& window) const;
    // The desktop asks the window to close (its close button, Alt+F4).
    bool CloseFromDesktop(Window& window);

    // ---- pointer (window pixels; each is a real Qt event to the widget under the point).
    // `modifiers` (KeyModifier: Shift, Ctrl, Alt) are the keys held down during the event.
    bool MoveTo(Window& window, UiPoint pt, unsigned modifiers = kModNone);
    bool Leave(Window& window);
    bool Press(Window& window, UiPoint pt, MouseButton button = MouseButton::Left, unsigned modifiers = kModNone);
    bool Release(Window& window, UiPoint pt, MouseButton button = MouseButton::Left, unsigned modifiers = kModNone);
    bool ClickAt(Window& window, UiPoint pt, MouseButton button = MouseButton::Left, unsigned modifiers = kModNone);
    // Moves over the control's centre (false when it is missing or hidden).
    bool Hover(Window& window, const std::wstring& name);
    // Moves over the control, presses and releases there, with `modifiers` held (a Ctrl+click).
    bool Click(Window& window, const std::wstring& name, unsigned modifiers = kModNone);
    // Presses at `from`, moves in `steps` steps to `to` and releases there.
    bool Drag(Window& window, UiPoint from, UiPoint to, int steps = 4);
    // 120 is one notch away from the user.
    bool Wheel(Window& window, UiPoint pt, int delta);
    // How many times a press on a caption has started moving its window with the pointer (the
    // window manager asked to, or the host following the pointer where it cannot).
    size_t MovesStarted() const { return m_movesStarted; }

    // ---- keys and text
    // To the window's focused native widget (the native editor when an edit has the focus).
    bool PressKey(Window& window, Key key, unsigned modifiers = kModNone);
    // Gives the edit the focus and types `text` into its native editor one character at a time.
    bool Type(Window& window, const std::wstring& editName, const std::wstring& text);
    // What the native editor over the edit shows, and whether it masks it.
    std::wstring EditorText(Window& window, const std::wstring& editName) const;
    bool IsEditorMasked(Window& window, const std::wstring& editName) const;

    // ---- combo lists
    // Clicks the combo and then the item in its list; true when the item got selected.
    bool ChooseComboItem(Window& window, const std::wstring& comboName, size_t index);
    bool IsDropListShown(Window& window) const;

    // ---- drops: the paths dragged in from a file manager and dropped at `pt`; false when the
    // window refused them.
    bool DropFiles(Window& window, const std::vector<std::wstring>& paths, UiPoint pt);

    // ---- modal windows: each modal run takes the next answer once its window is shown. A modal
    // run without an answer is closed with kCloseCommandValue and counted.
    void OnNextModal(std::function<void(Window& window)> answer);
    void AnswerNextModal(const std::wstring& buttonName);
    void AnswerNextModalWithKey(Key key);
    size_t PendingModalAnswers() const { return m_modalAnswers.size(); }
    size_t UnansweredModals() const { return m_unansweredModals; }

    // ---- file dialogs: the next dialog returns `paths` (empty: cancelled). Requests are kept; a
    // dialog without an answer is cancelled and counted.
    void AnswerNextFileDialog(std::vector<std::wstring> paths);
    const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }
    size_t UnansweredFileDialogs() const { return m_unansweredDialogs; }

    // ---- plain notices and the desktop (recorded, never shown or opened)
    struct Notice {
        std::wstring title;
        std::wstring text;
    };
    const std::vector<Notice>& PlainNotices() const { return m_notices; }
    const std::vector<ShellRequest>& ShellRequests() const { return m_shellRequests; }
    // What the desktop answers from now on (true: opened).
    void SetShellAnswer(bool opened) { m_shellAnswer = opened; }

    // ---- time and tasks
    // Moves the kit's clock; the timers that became due fire through the host's Qt timer.
    void AdvanceClock(int64_t ms);
    // The kit's timers follow real time again.
    void UseRealClock();
    // Handles the Qt events waiting now (posted UI-thread tasks included).
    void ProcessEvents();
    // Repeats until nothing new happens: the UI thread's posted tasks, then everything queued on
    // each of `workerThreads` (by identifier) and what they posted back.
    void RunPendingTasks(const std::vector<int>& workerThreads = {});
    // Handles events until `condition` holds; false after `timeoutMs`.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

    // ---- pictures
    // The window as shown (with its shadow over `backdrop`), saved as PNG; false on failure.
    bool SavePicture(Window& window, const std::string& pngPath, UiColor backdrop = UiColor(0xFFE9EBEF));
    // One pixel of the window's content as painted now (opaque black when it cannot be read).
    UiColor PixelAt(Window& window, UiPoint pt);

private:
    bool SendMouse(Window& window, int type, UiPoint pt, MouseButton button, bool buttonDown, unsigned modifiers);
    void FlushWorker(int threadIdentifier);

    std::shared_ptr<ManualClock> m_clock;
    std::deque<std::function<void(Window&)>> m_modalAnswers;
    size_t m_unansweredModals = 0;
    std::deque<std::vector<std::wstring>> m_dialogAnswers;
    std::vector<FileDialogRequest> m_fileDialogs;
    size_t m_unansweredDialogs = 0;
    std::vector<Notice> m_notices;
    std::vector<ShellRequest> m_shellRequests;
    bool m_shellAnswer = true;
    bool m_pressed = false;
    size_t m_movesStarted = 0;
};

}  // namespace ui
