#pragma once
// A thread of the program known to the kit by a name and an identifier.
//
// Identifier 0 is the UI thread: the object takes the thread that constructs it, registers at
// once, and RunOnCurrentThreadWithLoop runs OnInit, the event loop and OnCleanup there.
// Any other identifier is a worker: Start registers it and starts a thread of its own, which runs
// OnInit, then its tasks one at a time in posting order, then OnCleanup.
//
// A derived class must call Stop() before it is destroyed (its OnCleanup runs on the worker).

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kit/thread/message_loop.h"
#include "kit/thread/task_queue.h"

namespace ui {

class FrameworkThread {
public:
    FrameworkThread(std::wstring threadName, int threadIdentifier);
    virtual ~FrameworkThread();
    FrameworkThread(const FrameworkThread&) = delete;
    FrameworkThread& operator=(const FrameworkThread&) = delete;

    const std::wstring& GetThreadName() const { return m_threadName; }
    int GetThreadIdentifier() const { return m_threadIdentifier; }

    // Worker only, from the owning thread: registers the identifier and starts the thread. Tasks
    // posted from now on wait in the queue until the loop takes them. False when the identifier
    // is 0, taken by another thread, or this thread was started before.
    bool Start();

    // Worker: unregisters (later posts are refused), drops the queued tasks, lets the running task
    // finish, runs OnCleanup on the worker and waits for the thread to end. UI thread: asks the
    // event loop to return. Call from another thread than the worker; a second call does nothing.
    void Stop();

    // True while a worker's thread runs its loop, or while the UI thread's loop runs.
    bool IsRunning() const { return m_running; }

    // Identifier 0 only, on the thread that made the object: OnInit, the loop (the given one, or a
    // plain one when null) until it quits, OnCleanup; then the thread unregisters.
    void RunOnCurrentThreadWithLoop(MessageLoop* loop = nullptr);

    // Identifier 0 only, on its thread: tasks posted from now on ask `loop` to schedule a run of
    // the queue, and Stop() quits it (null: nobody is asked). For a host or a test that drives
    // the UI thread's events itself instead of calling RunOnCurrentThreadWithLoop; the loop must
    // outlive the attachment.
    void AttachMessageLoop(MessageLoop* loop);

    // On this thread only: runs the tasks queued when the call starts (tasks they post wait for
    // the next call). Returns how many ran. The UI thread's loop calls it; tests call it to run the
    // UI thread's pending tasks.
    size_t RunPendingTasks();

protected:
    virtual void OnInit() {}
    virtual void OnCleanup() {}

private:
    void WorkerMain();
    static void RunTask(StdClosure& task);

    std::wstring m_threadName;
    int m_threadIdentifier;
    std::shared_ptr<TaskQueue> m_queue;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    bool m_registered = false;
    MessageLoop* m_loop = nullptr;
};

}  // namespace ui
