/*
 * A mutex-guarded FIFO of identified closures, filled by Push and emptied by Remove, Close, TryPop
 * and WaitPop. WaitPop blocks on a condition variable for a consumer that can wait. The waker
 * tells a loop that does not block here that new tasks have arrived.
 */
#include "kit/thread/task_queue.h"

#include <algorithm>

namespace ui {

void TaskQueue::SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waker = std::move(waker);
    // A waker installed after tasks arrived is called once at once, so those tasks are not left
    // waiting.
    if (m_waker && !m_tasks.empty()) m_waker();
}

bool TaskQueue::Push(TaskId id, StdClosure task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return false;
    m_tasks.emplace_back(id, std::move(task));
    m_cv.notify_one();
    // Waking under the lock keeps Close() from finishing while a waker may still be called.
    if (m_waker) m_waker();
    return true;
}

bool TaskQueue::Remove(TaskId id) {
    StdClosure removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                               [id](const auto& entry) { return entry.first == id; });
        if (it == m_tasks.end()) return false;
        // Moving the closure out destroys its captures after the lock is released, so their
        // destructors may use this queue.
        removed = std::move(it->second);
        m_tasks.erase(it);
    }
    return true;
}

bool TaskQueue::TryPop(StdClosure& task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || m_tasks.empty()) return false;
    task = std::move(m_tasks.front().second);
    m_tasks.pop_front();
    return true;
}

bool TaskQueue::WaitPop(StdClosure& task) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_closed || !m_tasks.empty(); });
    if (m_closed) return false;
    task = std::move(m_tasks.front().second);
    m_tasks.pop_front();
    return true;
}

void TaskQueue::Close() {
    std::deque<std::pair<TaskId, StdClosure>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_waker = nullptr;
        // Swapping the tasks into a local moves their destruction past the release of the lock.
        dropped.swap(m_tasks);
        m_cv.notify_all();
    }
}

bool TaskQueue::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

size_t TaskQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size();
}

}  // namespace ui
