#pragma once
// The queue of one framework thread: posted tasks in posting order, each with its identifier.
// Every member is safe from any thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace ui {

using StdClosure = std::function<void()>;
using TaskId = unsigned;

class TaskQueue {
public:
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Called (under the queue's lock, so it must not block or post) after each accepted task;
    // the UI thread's loop uses it to schedule a run of the queue.
    void SetWaker(std::function<void()> waker);

    // False when the queue is closed; the task is then dropped.
    bool Push(TaskId id, StdClosure task);
    // True when the task was queued and is now removed.
    bool Remove(TaskId id);
    // Takes the oldest task without waiting; false when none is queued.
    bool TryPop(StdClosure& task);
    // Waits for a task; false once the queue is closed.
    bool WaitPop(StdClosure& task);
    // Refuses later pushes and drops what is queued (destroyed outside the lock).
    void Close();
    bool IsClosed() const;
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::pair<TaskId, StdClosure>> m_tasks;
    std::function<void()> m_waker;
    bool m_closed = false;
};

}  // namespace ui
