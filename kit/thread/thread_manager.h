#pragma once
// The process-wide registry of framework threads and the way work moves between them.
// Every function is safe from any thread.

#include <memory>

#include "kit/thread/task_queue.h"

namespace ui {

class ThreadManager {
public:
    // Queues `task` for the thread registered under `threadIdentifier`; it runs later on that
    // thread, after the tasks posted before it. Returns the task's identifier (never 0), or 0 when
    // no thread is registered under the identifier (never started, stopped): the task is dropped.
    static TaskId PostTask(int threadIdentifier, StdClosure task);

    // Removes a queued task: it never runs. True when it was queued; a running or finished task,
    // or an identifier that names no task, gives false and changes nothing.
    static bool CancelTask(TaskId taskId);

    // True when the caller runs on the thread registered under `threadIdentifier`.
    static bool IsOnThread(int threadIdentifier);
    // The identifier of the framework thread the caller runs on, -1 for any other thread.
    static int GetCurrentThreadIdentifier();
    static bool IsThreadRegistered(int threadIdentifier);

    // For FrameworkThread: false when the identifier is taken.
    static bool Register(int threadIdentifier, std::shared_ptr<TaskQueue> queue);
    // Removes the registration only when it is still `queue`'s.
    static void Unregister(int threadIdentifier, const std::shared_ptr<TaskQueue>& queue);
    // Marks the calling thread as the framework thread `threadIdentifier` (-1: none).
    static void SetCurrentThreadIdentifier(int threadIdentifier);
};

}  // namespace ui
