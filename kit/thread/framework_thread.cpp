/*
 * Ties a framework thread's lifetime to its TaskQueue and the ThreadManager registry. The UI
 * thread (identifier 0) registers in its constructor. It runs its tasks through a MessageLoop,
 * which the queue's waker prompts and which drains the queue with RunPendingTasks. A worker
 * registers in Start, and WorkerMain drains its queue with a blocking WaitPop. Each path that
 * closes the queue unregisters first, so new posts are refused before the queued tasks are
 * dropped.
 */
#include "kit/thread/framework_thread.h"

#include <cstdio>
#include <exception>

#include "kit/thread/thread_manager.h"

namespace ui {

FrameworkThread::FrameworkThread(std::wstring threadName, int threadIdentifier)
    : m_threadName(std::move(threadName)),
      m_threadIdentifier(threadIdentifier),
      m_queue(std::make_shared<TaskQueue>()) {
    if (m_threadIdentifier == 0) {
        m_registered = ThreadManager::Register(0, m_queue);
        // The thread-local mark is set only when registration succeeded, so a second identifier-0
        // object whose slot is taken does not claim the thread.
        if (m_registered) ThreadManager::SetCurrentThreadIdentifier(0);
    }
}

FrameworkThread::~FrameworkThread() {
    if (m_threadIdentifier != 0) {
        Stop();
        return;
    }
    if (m_registered) {
        ThreadManager::Unregister(0, m_queue);
        // The mark is cleared only when this thread still carries identifier 0.
        if (ThreadManager::GetCurrentThreadIdentifier() == 0) {
            ThreadManager::SetCurrentThreadIdentifier(-1);
        }
    }
    m_queue->Close();
}

bool FrameworkThread::Start() {
    if (m_threadIdentifier == 0 || m_started) return false;
    // Registering before the thread exists lets tasks posted right after Start queue up instead of
    // being refused.
    if (!ThreadManager::Register(m_threadIdentifier, m_queue)) return false;
    m_started = true;
    m_registered = true;
    m_running = true;
    m_thread = std::thread([this] { WorkerMain(); });
    return true;
}

void FrameworkThread::Stop() {
    if (m_threadIdentifier == 0) {
        if (m_loop) m_loop->Quit();
        return;
    }
    if (!m_started) return;
    if (m_registered) {
        ThreadManager::Unregister(m_threadIdentifier, m_queue);
        m_registered = false;
    }
    m_running = false;
    m_queue->Close();
    // The join is skipped when Stop runs on the worker itself, which cannot wait for its own end.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void FrameworkThread::WorkerMain() {
    ThreadManager::SetCurrentThreadIdentifier(m_threadIdentifier);
    OnInit();
    StdClosure task;
    while (m_queue->WaitPop(task)) {
        // m_running is false once Stop has begun, so a task popped at that moment is not run.
        if (!m_running) break;
        RunTask(task);
        // Releasing the closure here destroys its captures on the worker before the next wait.
        task = nullptr;
    }
    task = nullptr;
    OnCleanup();
    ThreadManager::SetCurrentThreadIdentifier(-1);
}

void FrameworkThread::RunOnCurrentThreadWithLoop(MessageLoop* loop) {
    if (m_threadIdentifier != 0 || !m_registered) return;
    PlainMessageLoop plainLoop;
    MessageLoop* activeLoop = loop ? loop : &plainLoop;
    AttachMessageLoop(activeLoop);
    m_running = true;
    OnInit();
    // Run returns once Quit is called on the loop, for example through Stop.
    activeLoop->Run(*this);
    OnCleanup();
    m_running = false;
    ThreadManager::Unregister(0, m_queue);
    m_registered = false;
    m_queue->Close();
    // Detaching clears m_loop, so a later Stop does not reach a plain loop that lived in this
    // stack frame.
    AttachMessageLoop(nullptr);
}

void FrameworkThread::AttachMessageLoop(MessageLoop* loop) {
    if (m_threadIdentifier != 0) return;
    m_loop = loop;
    // SetWaker wakes the loop at once when tasks are already queued.
    if (loop) m_queue->SetWaker([loop] { loop->ScheduleWork(); });
    else m_queue->SetWaker(nullptr);
}

size_t FrameworkThread::RunPendingTasks() {
    if (ThreadManager::GetCurrentThreadIdentifier() != m_threadIdentifier) return 0;
    size_t ran = 0;
    // Example: three tasks are queued and the first posts two more; three run now and the two wait
    // for the next call. If the queue closes during the run, TryPop fails and the loop ends early.
    for (size_t pending = m_queue->Size(); pending > 0; --pending) {
        StdClosure task;
        if (!m_queue->TryPop(task)) break;
        RunTask(task);
        ++ran;
    }
    return ran;
}

void FrameworkThread::RunTask(StdClosure& task) {
    // A task that throws must not take its thread down with it; the error is reported once.
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ui: a posted task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ui: a posted task failed\n");
    }
}

}  // namespace ui
