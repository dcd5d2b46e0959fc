#pragma once
// The UI thread's event loop on Qt's: tasks posted to the UI thread arrive as Qt events, so every
// Qt loop of that thread delivers them — the main loop, modal runs and Qt's own dialogs alike.

#include <atomic>
#include <cstddef>
#include <memory>

#include "kit/thread/message_loop.h"

class QEventLoop;

namespace ui {

class FrameworkThread;

class QtMessageLoop : public MessageLoop {
public:
    // On the UI thread, once the QApplication exists. Attaches itself to `thread` (identifier 0),
    // whose posted tasks it runs, and detaches in its destructor; `thread` must outlive it.
    explicit QtMessageLoop(FrameworkThread& thread);
    ~QtMessageLoop() override;
    QtMessageLoop(const QtMessageLoop&) = delete;
    QtMessageLoop& operator=(const QtMessageLoop&) = delete;

    // Any thread; coalesces: one Qt event stands for any number of posts until it is handled.
    void ScheduleWork() override;
    // The UI thread: runs a Qt event loop until Quit (at once when Quit came first).
    void Run(FrameworkThread& thread) override;
    // Any thread.
    void Quit() override;
    bool IsQuitRequested() const { return m_quit; }

    // How many posted tasks this loop has run (tests wait for quiet with it). UI thread.
    size_t TasksRun() const { return m_tasksRun; }

    // The loop of the UI thread while one exists, else null. UI thread.
    static QtMessageLoop* Current();

private:
    class Receiver;
    friend class Receiver;
    void RunTasks();
    void ExitRunningLoop();

    FrameworkThread& m_thread;
    std::unique_ptr<Receiver> m_receiver;
    std::atomic<bool> m_scheduled{false};
    std::atomic<bool> m_quit{false};
    QEventLoop* m_running = nullptr;
    size_t m_tasksRun = 0;
};

}  // namespace ui
