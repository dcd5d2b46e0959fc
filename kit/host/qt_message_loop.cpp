/*
 * Runs the UI thread's posted tasks from inside whatever Qt event loop is spinning, by posting
 * private Qt events to a Receiver object that calls back into the loop. ScheduleWork posts at most
 * one pending run event, and RunTasks clears that mark and lets the FrameworkThread run its queue.
 * Run spins a nested QEventLoop that it records in m_running. Quit sets m_quit and posts a quit
 * event, which the Receiver turns into exiting that recorded loop. The constructor attaches the
 * loop to the thread and makes it current; the destructor undoes both.
 */
#include "kit/host/qt_message_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include "kit/thread/framework_thread.h"

namespace ui {

namespace {

// Registered once per process, so these types collide neither with Qt's own nor with other
// registered ones.
const QEvent::Type kRunTasksEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kQuitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

QtMessageLoop* g_current = nullptr;

}  // namespace

// Lives on the UI thread; Qt delivers the posted events to it there.
class QtMessageLoop::Receiver : public QObject {
public:
    explicit Receiver(QtMessageLoop& loop) : m_loop(loop) {}

    bool event(QEvent* e) override {
        if (e->type() == kRunTasksEvent) {
            m_loop.RunTasks();
            return true;
        }
        if (e->type() == kQuitEvent) {
            m_loop.ExitRunningLoop();
            return true;
        }
        return QObject::event(e);
    }

private:
    QtMessageLoop& m_loop;
};

QtMessageLoop::QtMessageLoop(FrameworkThread& thread)
    : m_thread(thread), m_receiver(std::make_unique<Receiver>(*this)) {
    // The newest loop becomes current; the destructor clears g_current only while it still points
    // here.
    g_current = this;
    m_thread.AttachMessageLoop(this);
}

QtMessageLoop::~QtMessageLoop() {
    m_thread.AttachMessageLoop(nullptr);
    if (g_current == this) g_current = nullptr;
}

QtMessageLoop* QtMessageLoop::Current() { return g_current; }

void QtMessageLoop::ScheduleWork() {
    // exchange returns the old value: while an event is already pending, this post rides on it, so
    // three posts before it is handled make one event.
    if (m_scheduled.exchange(true)) return;
    QCoreApplication::postEvent(m_receiver.get(), new QEvent(kRunTasksEvent));
}

void QtMessageLoop::RunTasks() {
    // Cleared first: a task posted while these run schedules the next round.
    m_scheduled = false;
    m_tasksRun += m_thread.RunPendingTasks();
}

void QtMessageLoop::Run(FrameworkThread& thread) {
    (void)thread;
    // A quit event handled before m_running is set finds no loop to exit, so m_quit alone carries
    // that request.
    if (m_quit) return;
    QEventLoop loop;
    m_running = &loop;
    loop.exec();
    m_running = nullptr;
}

void QtMessageLoop::Quit() {
    m_quit = true;
    QCoreApplication::postEvent(m_receiver.get(), new QEvent(kQuitEvent));
}

void QtMessageLoop::ExitRunningLoop() {
    if (m_running) m_running->exit(0);
}

}  // namespace ui
