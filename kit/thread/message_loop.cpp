/*
 * PlainMessageLoop sleeps on a condition variable until ScheduleWork or Quit sets its flag. It
 * then runs the UI thread's pending tasks outside its own lock, and several ScheduleWork calls in
 * between merge into one run.
 */
#include "kit/thread/message_loop.h"

#include "kit/thread/framework_thread.h"

namespace ui {

void PlainMessageLoop::ScheduleWork() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_work = true;
    m_cv.notify_one();
}

void PlainMessageLoop::Run(FrameworkThread& thread) {
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_work || m_quit; });
            // Quit wins over pending work.
            if (m_quit) return;
            m_work = false;
        }
        thread.RunPendingTasks();
    }
}

void PlainMessageLoop::Quit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
    m_cv.notify_one();
}

}  // namespace ui
