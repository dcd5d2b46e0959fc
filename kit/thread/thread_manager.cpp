/*
 * A process-wide map from thread identifier to TaskQueue, guarded by one mutex, plus a
 * thread-local mark of which framework thread the caller is. PostTask and CancelTask find queues
 * under the registry lock and release it before touching a queue. So a queue's lock is never taken
 * while the registry lock is held.
 */
#include "kit/thread/thread_manager.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace ui {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, std::shared_ptr<TaskQueue>> queues;
};

Registry& GetRegistry() {
    // A function-local static is built on first use, whenever the first registry call happens.
    static Registry registry;
    return registry;
}

std::atomic<TaskId> g_nextTaskId{1};
thread_local int t_currentThreadIdentifier = -1;

TaskId NextTaskId() {
    TaskId id = g_nextTaskId.fetch_add(1);
    while (id == 0) id = g_nextTaskId.fetch_add(1);  // 0 means "refused"
    return id;
}

std::shared_ptr<TaskQueue> FindQueue(int threadIdentifier) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.queues.find(threadIdentifier);
    // A copy of the shared pointer is returned, so the queue stays alive through a concurrent
    // Unregister while the caller uses it.
    return it == registry.queues.end() ? nullptr : it->second;
}

}  // namespace

TaskId ThreadManager::PostTask(int threadIdentifier, StdClosure task) {
    if (!task) return 0;
    std::shared_ptr<TaskQueue> queue = FindQueue(threadIdentifier);
    if (!queue) return 0;
    const TaskId id = NextTaskId();
    // If the thread stops between the lookup and Push, the queue is closed and the task is refused
    // with 0.
    return queue->Push(id, std::move(task)) ? id : 0;
}

bool ThreadManager::CancelTask(TaskId taskId) {
    if (taskId == 0) return false;
    std::vector<std::shared_ptr<TaskQueue>> queues;
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The queues are copied out so that each Remove runs without the registry lock.
        for (const auto& entry : registry.queues) queues.push_back(entry.second);
    }
    for (const auto& queue : queues) {
        if (queue->Remove(taskId)) return true;
    }
    return false;
}

bool ThreadManager::IsOnThread(int threadIdentifier) {
    // A stale mark, left after the registration was removed, does not count as being on the
    // thread.
    return threadIdentifier >= 0 && t_currentThreadIdentifier == threadIdentifier &&
           IsThreadRegistered(threadIdentifier);
}

int ThreadManager::GetCurrentThreadIdentifier() { return t_currentThreadIdentifier; }

bool ThreadManager::IsThreadRegistered(int threadIdentifier) {
    return FindQueue(threadIdentifier) != nullptr;
}

bool ThreadManager::Register(int threadIdentifier, std::shared_ptr<TaskQueue> queue) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.queues.emplace(threadIdentifier, std::move(queue)).second;
}

void ThreadManager::Unregister(int threadIdentifier, const std::shared_ptr<TaskQueue>& queue) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.queues.find(threadIdentifier);
    // Example: a worker stops and a new one registers identifier 3. A late Unregister from the old
    // worker sees a different queue and leaves the new entry in place.
    if (it != registry.queues.end() && it->second == queue) registry.queues.erase(it);
}

void ThreadManager::SetCurrentThreadIdentifier(int threadIdentifier) {
    t_currentThreadIdentifier = threadIdentifier;
}

}  // namespace ui
