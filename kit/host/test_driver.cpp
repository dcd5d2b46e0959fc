/*
 * Drives kit windows in tests by building Qt events and sending them synchronously to host
 * widgets, with a manual clock for the kit's timers. TestSession creates the Qt application, a UI
 * FrameworkThread with identifier 0 and its QtMessageLoop, then starts the kit; its destructor
 * shuts these down in reverse. TestDriver's constructor installs hooks that record modal windows,
 * file dialogs, notices, shell requests and window moves and answer them from queued answers in
 * first-in, first-out order; its destructor removes every hook and restores the real clock. Points
 * are in kit window coordinates and are mapped through HostWindow::ToWidget, usually after
 * SyncNow. ProcessEvents, RunPendingTasks and WaitUntil pump Qt events.
 */
#include "kit/host/test_driver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>

#include <atomic>
#include <cstdio>

#include "kit/control/combo.h"
#include "kit/control/rich_edit.h"
#include "kit/host/drop_list.h"
#include "kit/host/host_application.h"
#include "kit/host/host_window.h"
#include "kit/host/native_edit.h"
#include "kit/host/qt_message_loop.h"
#include "kit/host/qt_render.h"
#include "kit/host/qt_text.h"
#include "kit/host/window_service.h"
#include "kit/thread/framework_thread.h"
#include "kit/thread/thread_manager.h"

namespace ui {

namespace {

// Left, and any value not listed, maps to the left button.
Qt::MouseButton QtButton(MouseButton button) {
    switch (button) {
        case MouseButton::Right:
            return Qt::RightButton;
        case MouseButton::Middle:
            return Qt::MiddleButton;
        case MouseButton::Left:
            break;
    }
    return Qt::LeftButton;
}

// Only shift, control and alt are carried over; other bits in `modifiers` are dropped.
Qt::KeyboardModifiers QtModifiers(unsigned modifiers) {
    Qt::KeyboardModifiers result = Qt::NoModifier;
    if (modifiers & kModShift) result |= Qt::ShiftModifier;
    if (modifiers & kModControl) result |= Qt::ControlModifier;
    if (modifiers & kModAlt) result |= Qt::AltModifier;
    return result;
}

// The Qt key and the text a key press carries.
std::pair<int, QString> QtKey(Key key, unsigned modifiers) {
    switch (key) {
        case Key::Tab:
            // Shift+Tab is sent as Backtab, as Qt itself reports it.
            return {(modifiers & kModShift) ? Qt::Key_Backtab : Qt::Key_Tab, QStringLiteral("\t")};
        case Key::Enter:
            return {Qt::Key_Return, QStringLiteral("\r")};
        case Key::Escape:
            return {Qt::Key_Escape, QString(QChar(0x1B))};
        case Key::Space:
            return {Qt::Key_Space, QStringLiteral(" ")};
        case Key::Up:
            // Navigation keys carry no text, so an editor that receives them moves its cursor but
            // inserts nothing.
            return {Qt::Key_Up, QString()};
        case Key::Down:
            return {Qt::Key_Down, QString()};
        case Key::Left:
            return {Qt::Key_Left, QString()};
        case Key::Right:
            return {Qt::Key_Right, QString()};
        case Key::PageUp:
            return {Qt::Key_PageUp, QString()};
        case Key::PageDown:
            return {Qt::Key_PageDown, QString()};
        case Key::Home:
            return {Qt::Key_Home, QString()};
        case Key::End:
            return {Qt::Key_End, QString()};
        case Key::Other:
            break;
    }
    // Key::Other, or any value not listed, sends an unknown key with no text.
    return {Qt::Key_unknown, QString()};
}

class ThreadForTests : public FrameworkThread {
public:
    // Identifier 0 is the UI thread's, which QtMessageLoop attaches to.
    ThreadForTests() : FrameworkThread(L"TestUiThread", 0) {}
};

}  // namespace

// ---- session

TestSession::TestSession(const ResourceParam& resources) {
    // The application must exist before the message loop is made.
    HostApplication::EnsureApplication();
    m_uiThread = std::make_unique<ThreadForTests>();
    m_loop = std::make_unique<QtMessageLoop>(*m_uiThread);
    // Whether the kit started is kept in m_started, with the reason in m_error.
    m_started = HostApplication::StartKit(resources, &m_error);
}

TestSession::~TestSession() {
    // The kit shuts down while the loop still exists, so tasks it posts on the way go somewhere.
    HostApplication::ShutdownKit();
    // Tasks of the closed windows may still wait in Qt's queue; they go with the loop.
    m_loop.reset();
    // The thread goes last: the loop's destructor detaches from it, so the thread must outlive the
    // loop.
    m_uiThread.reset();
}

// ---- driver

TestDriver::TestDriver() : m_clock(std::make_shared<ManualClock>()) {
    // From here timers run on the manual clock; RearmTimers makes the host's timer follow it.
    GlobalManager::Instance().Timer().SetClock(m_clock);
    HostApplication::RearmTimers();
    // Each modal window takes the oldest queued answer; with none it is counted, reported on
    // stderr and closed, so the test is not held up.
    SetModalStartHook([this](Window& window) {
        if (m_modalAnswers.empty()) {
            ++m_unansweredModals;
            std::fprintf(stderr, "TestDriver: a modal window opened without an answer; closing it\n");
            window.Close(kCloseCommandValue);
            return;
        }
        std::function<void(Window&)> answer = std::move(m_modalAnswers.front());
        m_modalAnswers.pop_front();
        answer(window);
    });
    // Every request is recorded even when unanswered; with no queued answer the dialog returns an
    // empty list.
    SetFileDialogHook([this](const FileDialogRequest& request) {
        m_fileDialogs.push_back(request);
        if (m_dialogAnswers.empty()) {
            ++m_unansweredDialogs;
            return std::vector<std::wstring>();
        }
        std::vector<std::wstring> answer = std::move(m_dialogAnswers.front());
        m_dialogAnswers.pop_front();
        return answer;
    });
    SetNoticeHook([this](const std::wstring& title, const std::wstring& text) { m_notices.push_back({title, text}); });
    // Every request is recorded, and each gets the same answer, m_shellAnswer.
    SetShellHook([this](const ShellRequest& request) {
        m_shellRequests.push_back(request);
        return m_shellAnswer;
    });
    HostWindow::SetMoveStartHook([this](Window&) { ++m_movesStarted; });
}

TestDriver::~TestDriver() {
    // With the hooks cleared, later code reaches the desktop again, and timers return to the real
    // clock.
    SetModalStartHook(nullptr);
    SetFileDialogHook(nullptr);
    SetNoticeHook(nullptr);
    SetShellHook(nullptr);
    HostWindow::SetMoveStartHook(nullptr);
    GlobalManager::Instance().Timer().SetClock(nullptr);
    HostApplication::RearmTimers();
}

// Order follows HostWindow::All; hosts without a kit window are skipped.
std::vector<Window*> TestDriver::Windows() const {
    std::vector<Window*> windows;
    for (HostWindow* host : HostWindow::All()) {
        if (Window* window = host->KitWindow()) windows.push_back(window);
    }
    return windows;
}

Window* TestDriver::FindWindow(const std::wstring& layoutFile) const {
    const std::vector<Window*> windows = Windows();
    // Searching from the back returns the last window in All's order that uses the layout file.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* impl = dynamic_cast<WindowImplBase*>(*it);
        if (impl && impl->GetLayoutFile() == layoutFile) return impl;
    }
    return nullptr;
}

bool TestDriver::CentreOf(Window& window, const std::wstring& name, UiPoint& centre) const {
    // SyncNow first so the control's rectangle matches what the host shows.
    if (HostWindow* host = HostWindow::Of(&window)) host->SyncNow();
    const Control* control = window.FindControl(name);
    // Missing, hidden or empty controls give false and leave `centre` unchanged.
    if (!control || !control->IsReallyVisible() || control->GetRect().IsEmpty()) return false;
    const UiRect& r = control->GetRect();
    // Integer halves: a rectangle from (10,20) to (31,41) gives the centre (20,30).
    centre = {r.left + r.Width() / 2, r.top + r.Height() / 2};
    return true;
}

UiRect TestDriver::ScreenRect(Window& window) const {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return {};
    // The kit origin is mapped to the screen so the rectangle is in screen coordinates.
    const QPoint topLeft = host->mapToGlobal(host->ToWidget({0, 0}));
    const UiSize size = window.GetClientSize();
    return {topLeft.x(), topLeft.y(), topLeft.x() + size.cx, topLeft.y() + size.cy};
}

CursorType TestDriver::Cursor(Window& window) const {
    HostWindow* host = HostWindow::Of(&window);
    return host ? host->CurrentCursor() : CursorType::Arrow;
}

uint64_t TestDriver::NativeId(Window& window) const {
    HostWindow* host = HostWindow::Of(&window);
    // Zero until the host has a native window handle; only then is winId asked for.
    return host && host->windowHandle() ? static_cast<uint64_t>(host->winId()) : 0;
}

bool TestDriver::CloseFromDesktop(Window& window) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    // Sent synchronously, so the host handles it as it would the desktop's close button before
    // this returns.
    QCloseEvent event;
    QCoreApplication::sendEvent(host, &event);
    return true;
}

// ---- pointer

bool TestDriver::SendMouse(Window& window, int type, UiPoint pt, MouseButton button, bool buttonDown,
                           unsigned modifiers) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    host->SyncNow();
    const QPoint widgetPos = host->ToWidget(pt);
    // childAt lets native children such as an editor or a list get the event, as they would from a
    // real pointer.
    QWidget* target = host->childAt(widgetPos);
    if (!target) target = host;
    // The half-pixel offset aims at the middle of the pixel, so mapping back lands on the intended
    // kit point.
    const QPointF local = QPointF(target->mapFrom(host, widgetPos)) + QPointF(0.5, 0.5);
    const QPointF global = QPointF(host->mapToGlobal(widgetPos)) + QPointF(0.5, 0.5);
    const auto eventType = static_cast<QEvent::Type>(type);
    // Moves change no button; presses and releases name theirs, and `held` lists the buttons down
    // after the event.
    const Qt::MouseButton changed = eventType == QEvent::MouseMove ? Qt::NoButton : QtButton(button);
    const Qt::MouseButtons held = buttonDown ? Qt::MouseButtons(QtButton(button)) : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(eventType, local, global, changed, held, QtModifiers(modifiers));
    QCoreApplication::sendEvent(target, &event);
    return true;
}

bool TestDriver::MoveTo(Window& window, UiPoint pt, unsigned modifiers) {
    // m_pressed makes moves between Press and Release report the button as held, which drags need.
    return SendMouse(window, QEvent::MouseMove, pt, MouseButton::Left, m_pressed, modifiers);
}

bool TestDriver::Leave(Window& window) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(host, &event);
    return true;
}

bool TestDriver::Press(Window& window, UiPoint pt, MouseButton button, unsigned modifiers) {
    m_pressed = true;
    return SendMouse(window, QEvent::MouseButtonPress, pt, button, true, modifiers);
}

bool TestDriver::Release(Window& window, UiPoint pt, MouseButton button, unsigned modifiers) {
    m_pressed = false;
    return SendMouse(window, QEvent::MouseButtonRelease, pt, button, false, modifiers);
}

bool TestDriver::ClickAt(Window& window, UiPoint pt, MouseButton button, unsigned modifiers) {
    // The window may close on the press; the release then goes nowhere.
    const std::weak_ptr<WeakFlag> alive = window.GetWeakFlag();
    if (!MoveTo(window, pt, modifiers) || !Press(window, pt, button, modifiers)) return false;
    // HostWindow::Of returns null once the host is gone, so a window closed by the press gets no
    // release.
    if (alive.expired() || !HostWindow::Of(&window)) {
        m_pressed = false;
        return true;
    }
    return Release(window, pt, button, modifiers);
}

bool TestDriver::Hover(Window& window, const std::wstring& name) {
    UiPoint centre;
    return CentreOf(window, name, centre) && MoveTo(window, centre);
}

bool TestDriver::Click(Window& window, const std::wstring& name, unsigned modifiers) {
    UiPoint centre;
    return CentreOf(window, name, centre) && ClickAt(window, centre, MouseButton::Left, modifiers);
}

bool TestDriver::Drag(Window& window, UiPoint from, UiPoint to, int steps) {
    HostWindow* host = HostWindow::Of(&window);
    // Each step checks that the host is still there, since a move can close the window.
    if (!host || !MoveTo(window, from) || !Press(window, from)) return false;
    // The pointer moves on the screen; when the window follows it (a caption drag), the same
    // screen point lies elsewhere in the window.
    const QPoint start = host->mapToGlobal(host->ToWidget(from));
    const QPoint shift(to.x - from.x, to.y - from.y);
    // Fewer than one step is treated as one: a single move straight to `to`.
    steps = std::max(1, steps);
    UiPoint last = from;
    for (int i = 1; i <= steps; ++i) {
        if (HostWindow::Of(&window) != host) return true;  // the window closed meanwhile
        // From (10,10) to (50,30) in 4 steps, the first move goes to the screen point 10 right and
        // 5 down from the start.
        last = host->ToKit(host->mapFromGlobal(start + shift * i / steps));
        MoveTo(window, last);
    }
    // A window that closed during the drag counts as success, with no release sent.
    return HostWindow::Of(&window) != host || Release(window, last);
}

bool TestDriver::Wheel(Window& window, UiPoint pt, int delta) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    host->SyncNow();
    // The wheel event goes to the host itself with a vertical angle delta; positive values are the
    // usual away-from-user turn.
    const QPointF local = QPointF(host->ToWidget(pt)) + QPointF(0.5, 0.5);
    QWheelEvent event(local, host->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host, &event);
    return true;
}

// ---- keys and text

bool TestDriver::PressKey(Window& window, Key key, unsigned modifiers) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    QWidget* target = host;
    // When the focused control has a native editor, the key goes to that editor as a real key
    // would.
    if (NativeEdit* edit = host->EditFor(window.GetFocusControl())) target = edit->Widget();
    const auto [code, text] = QtKey(key, modifiers);
    QKeyEvent press(QEvent::KeyPress, code, QtModifiers(modifiers), text);
    QCoreApplication::sendEvent(target, &press);
    if (HostWindow::Of(&window) != host) return true;  // the key closed the window
    QKeyEvent release(QEvent::KeyRelease, code, QtModifiers(modifiers), text);
    QCoreApplication::sendEvent(target, &release);
    return true;
}

bool TestDriver::Type(Window& window, const std::wstring& editName, const std::wstring& text) {
    HostWindow* host = HostWindow::Of(&window);
    auto* edit = Find<RichEdit>(window, editName);
    if (!host || !edit || !edit->IsReallyVisible() || !edit->IsEnabled()) return false;
    // Focus first, so EditFor can find a native editor for the control; without one the typing
    // fails.
    window.SetFocusControl(edit);
    NativeEdit* native = host->EditFor(edit);
    if (!native) return false;
    QLineEdit* widget = native->Widget();
    // Each wchar_t becomes one character sent as an unknown key with that text, so the editor
    // inserts it as typed input.
    for (wchar_t c : text) {
        const char32_t code = static_cast<char32_t>(c);
        const QString character = QString::fromUcs4(&code, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &release);
    }
    return true;
}

std::wstring TestDriver::EditorText(Window& window, const std::wstring& editName) const {
    HostWindow* host = HostWindow::Of(&window);
    NativeEdit* native = host ? host->EditFor(window.FindControl(editName)) : nullptr;
    // Reads the native editor's text, not the control's, so tests see what is shown.
    return native ? ToWString(native->Widget()->text()) : std::wstring();
}

bool TestDriver::IsEditorMasked(Window& window, const std::wstring& editName) const {
    HostWindow* host = HostWindow::Of(&window);
    NativeEdit* native = host ? host->EditFor(window.FindControl(editName)) : nullptr;
    // Any echo mode other than Normal counts as masked.
    return native && native->Widget()->echoMode() != QLineEdit::Normal;
}

// ---- combo lists

bool TestDriver::ChooseComboItem(Window& window, const std::wstring& comboName, size_t index) {
    auto* combo = Find<Combo>(window, comboName);
    // The list opens the way a user opens it, by clicking the combo's centre.
    if (!combo || !Click(window, comboName)) return false;
    HostWindow* host = HostWindow::Of(&window);
    DropList* list = host ? host->OpenDropList() : nullptr;
    // No open list or an index past its end gives false.
    if (!list || index >= static_cast<size_t>(list->count())) return false;
    QListWidgetItem* item = list->item(static_cast<int>(index));
    // Scrolled into view first so the item's rectangle lies inside the viewport that receives the
    // click.
    list->scrollToItem(item);
    const QPointF centre = QRectF(list->visualItemRect(item)).center();
    QWidget* viewport = list->viewport();
    const QPointF global = viewport->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    // Success is judged by the combo's selection, not by the list.
    return combo->GetCurSel() == index;
}

bool TestDriver::IsDropListShown(Window& window) const {
    HostWindow* host = HostWindow::Of(&window);
    return host && host->OpenDropList() && host->OpenDropList()->isVisible();
}

// ---- drops

bool TestDriver::DropFiles(Window& window, const std::vector<std::wstring>& paths, UiPoint pt) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    host->SyncNow();
    QMimeData data;
    QList<QUrl> urls;
    for (const std::wstring& path : paths) urls << QUrl::fromLocalFile(ToQString(path));
    data.setUrls(urls);
    const QPoint pos = host->ToWidget(pt);
    // Each stage starts unaccepted so the result shows whether the host accepted it; a refusal
    // stops the drop before later stages.
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(host, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    move.setAccepted(false);
    QCoreApplication::sendEvent(host, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(host, &drop);
    return drop.isAccepted();
}

// ---- answers

void TestDriver::OnNextModal(std::function<void(Window& window)> answer) { m_modalAnswers.push_back(std::move(answer)); }

void TestDriver::AnswerNextModal(const std::wstring& buttonName) {
    // A modal window without that button is closed, so the test is not held up.
    OnNextModal([this, buttonName](Window& window) {
        if (!Click(window, buttonName)) {
            std::fprintf(stderr, "TestDriver: the modal window has no button to click; closing it\n");
            window.Close(kCloseCommandValue);
        }
    });
}

void TestDriver::AnswerNextModalWithKey(Key key) {
    OnNextModal([this, key](Window& window) { PressKey(window, key); });
}

void TestDriver::AnswerNextFileDialog(std::vector<std::wstring> paths) { m_dialogAnswers.push_back(std::move(paths)); }

// ---- time and tasks

void TestDriver::AdvanceClock(int64_t ms) {
    m_clock->Advance(ms);
    // Rearmed after the clock moves so the host's timer sees what is now due.
    HostApplication::RearmTimers();
    // The host's timer fires for what became due; it is a zero-delay Qt timer by now.
    for (int i = 0; i < 100; ++i) {
        ProcessEvents();
        const std::optional<int64_t> due = GlobalManager::Instance().Timer().NextDueInMs();
        if (!due || *due > 0) break;
    }
}

void TestDriver::UseRealClock() {
    GlobalManager::Instance().Timer().SetClock(nullptr);
    HostApplication::RearmTimers();
}

void TestDriver::ProcessEvents() {
    // Three rounds, so events that handlers post while one round runs are delivered in the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void TestDriver::FlushWorker(int threadIdentifier) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // When PostTask returns 0, nothing is waited for.
    if (ThreadManager::PostTask(threadIdentifier, [done] { *done = true; }) == 0) return;
    // The marker task runs after everything posted to the worker before it; the wait gives up
    // after 30 seconds.
    WaitUntil([done] { return done->load(); }, 30000);
}

void TestDriver::RunPendingTasks(const std::vector<int>& workerThreads) {
    // Rounds repeat while the UI loop ran tasks during the round, so work bouncing between workers
    // and the UI settles, up to 100 rounds. Without a loop one round is done.
    for (int round = 0; round < 100; ++round) {
        const QtMessageLoop* loop = QtMessageLoop::Current();
        const size_t before = loop ? loop->TasksRun() : 0;
        ProcessEvents();
        for (int id : workerThreads) FlushWorker(id);
        ProcessEvents();
        const size_t after = QtMessageLoop::Current() ? QtMessageLoop::Current()->TasksRun() : 0;
        if (!loop || after == before) return;
    }
}

bool TestDriver::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The timeout is checked before each pump; a condition still false after the pump sleeps 2
        // ms before checking again.
        if (timer.elapsed() > timeoutMs) return false;
        ProcessEvents();
        if (!condition()) QThread::msleep(2);
    }
    return true;
}

// ---- pictures

bool TestDriver::SavePicture(Window& window, const std::string& pngPath, UiColor backdrop) {
    HostWindow* host = HostWindow::Of(&window);
    if (!host) return false;
    host->SyncNow();
    const QImage grabbed = host->grab().toImage();
    if (grabbed.isNull()) return false;
    // Drawn over an opaque backdrop so transparent parts of the window show `backdrop` in the PNG.
    QImage picture(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
    // The grabbed ratio is kept so drawing at (0,0) covers the whole picture pixel for pixel.
    picture.setDevicePixelRatio(grabbed.devicePixelRatio());
    picture.fill(ToQColor(backdrop));
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), grabbed);
    painter.end();
    return picture.save(QString::fromStdString(pngPath), "PNG");
}

UiColor TestDriver::PixelAt(Window& window, UiPoint pt) {
    HostWindow* host = HostWindow::Of(&window);
    // Opaque black stands for "no pixel", both here and for a point outside the picture.
    if (!host) return UiColor(0xFF000000);
    host->SyncNow();
    const QImage grabbed = host->grab().toImage();
    const qreal dpr = grabbed.devicePixelRatio();
    const QPoint at = host->ToWidget(pt);
    // Device pixels are found by truncation: widget point (10,10) at ratio 1.5 reads pixel
    // (15,15).
    const QPoint device(static_cast<int>(at.x() * dpr), static_cast<int>(at.y() * dpr));
    if (!grabbed.valid(device)) return UiColor(0xFF000000);
    return UiColor(grabbed.pixel(device));
}

}  // namespace ui
