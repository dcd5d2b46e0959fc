#pragma once
// The event loop of the UI thread (identifier 0). The Qt host supplies one built on the Qt event
// loop; PlainMessageLoop serves programs and tests without a window system.

#include <condition_variable>
#include <mutex>

namespace ui {

class FrameworkThread;

class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // Any thread; must not block or post: arrange for `thread.RunPendingTasks()` to be called
    // soon on the loop's own thread (also from nested modal runs).
    virtual void ScheduleWork() = 0;
    // The loop's thread: runs until Quit.
    virtual void Run(FrameworkThread& thread) = 0;
    // Any thread: makes Run return.
    virtual void Quit() = 0;
};

// Waits for posted tasks and runs them until Quit.
class PlainMessageLoop : public MessageLoop {
public:
    void ScheduleWork() override;
    void Run(FrameworkThread& thread) override;
    void Quit() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_work = false;
    bool m_quit = false;
};

}  // namespace ui
