// Framework threads, task posting, cancellation, stopping and weak callbacks across threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/base/weak_callback.h"
#include "kit/thread/framework_thread.h"
#include "kit/thread/thread_manager.h"

namespace {

// Every Worker in this file registers under this one identifier, so only one of them can be
// started at a time; identifier 0 is what the UI-thread tests use for the calling thread.
constexpr int kWorker = 2;

// A latch the test opens to let a blocked task (or OnInit) go on.
class Gate {
public:
    // Setting the flag under the lock means a Wait that has just checked it cannot miss the
    // wake-up. The gate never closes again, so every later Wait returns at once.
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate form re-checks the flag after spurious wake-ups, and it does not block at
        // all when Open came first.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Records what ran, in order, from any thread.
class Journal {
public:
    // Entries go in the order in which threads take the lock, which is the order the tests
    // compare. Notifying wakes any WaitFor blocked on the count.
    void Add(int value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(value);
        m_cv.notify_all();
    }
    // Returns a copy, so the caller can compare it while worker tasks may still be adding.
    std::vector<int> Entries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // Waits until `count` entries are there (or a generous time passed).
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Gives false after 10 s; the tests wrap it in an ASSERT, so a task that never runs fails
        // the test instead of hanging it.
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_entries.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_entries;
};

class Worker : public ui::FrameworkThread {
public:
    // A null gate lets OnInit run straight through; a gate holds OnInit until the test opens it.
    explicit Worker(Gate* initGate = nullptr) : FrameworkThread(L"MiscThread", kWorker), m_initGate(initGate) {}
    // Stopping here also covers tests that leave early, for example through a failed ASSERT,
    // without calling Stop themselves.
    ~Worker() override { Stop(); }

    std::atomic<bool> initRan{false};
    std::atomic<bool> cleanupRan{false};
    // Starts at -2, which is neither kWorker nor 0, so a cleanup that never ran cannot pass the
    // check that it ran on the worker.
    std::atomic<int> cleanupThread{-2};

protected:
    // While this waits, tasks that are already posted stay queued; the test of a task posted
    // before the loop starts depends on that.
    void OnInit() override {
        if (m_initGate) m_initGate->Wait();
        initRan = true;
    }
    void OnCleanup() override {
        // Records the identifier of the thread that is actually running cleanup, not the one that
        // called Stop.
        cleanupThread = ui::ThreadManager::GetCurrentThreadIdentifier();
        cleanupRan = true;
    }

private:
    Gate* m_initGate;
};

// Overlap detection: fetch_add returns the count from before the increment, so a non-zero value
// means another task was still inside. The yield widens that window. After 50 tasks the journal
// must read 0..49 with no overlaps.
TEST(FrameworkThread, TasksRunInPostingOrderOneAtATime) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    Journal journal;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    for (int i = 0; i < 50; ++i) {
        // PostTask gives a non-zero TaskId when it accepts a task; the later tests show that 0
        // means it was refused.
        ASSERT_NE(ui::ThreadManager::PostTask(kWorker, [&, i] {
            if (running.fetch_add(1) != 0) ++overlaps;
            std::this_thread::yield();
            journal.Add(i);
            running.fetch_sub(1);
        }), 0u);
    }
    ASSERT_TRUE(journal.WaitFor(50));
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[i] = i;
    EXPECT_EQ(journal.Entries(), expected);
    EXPECT_EQ(overlaps.load(), 0);
    worker.Stop();
}

// Start returns while OnInit is still held at the gate. The post is accepted, but the task only
// runs once the gate opens, and it runs on kWorker.
TEST(FrameworkThread, TaskPostedBeforeTheLoopRunsRunsOnceItStarts) {
    Gate initGate;
    Worker worker(&initGate);
    ASSERT_TRUE(worker.Start());
    Journal journal;
    const ui::TaskId id = ui::ThreadManager::PostTask(kWorker, [&] { journal.Add(ui::ThreadManager::GetCurrentThreadIdentifier()); });
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(journal.Entries().empty());
    initGate.Open();
    ASSERT_TRUE(journal.WaitFor(1));
    EXPECT_EQ(journal.Entries(), std::vector<int>{kWorker});
    EXPECT_TRUE(worker.initRan);
}

// A Worker that is constructed but never started has not registered kWorker, so the post is
// refused and the lambda is never run.
TEST(FrameworkThread, PostingToAThreadThatNeverStartedIsRefused) {
    Worker worker;
    bool ran = false;
    EXPECT_EQ(ui::ThreadManager::PostTask(kWorker, [&] { ran = true; }), 0u);
    EXPECT_FALSE(ran);
}

// Task 1 blocks the worker, so tasks 2 and 3 are still queued when 2 is cancelled. If the cancel
// had failed, the journal could read {1,2}, or {1,2,3} after Stop, and the comparison would catch
// it.
TEST(FrameworkThread, CancellingAQueuedTaskStopsIt) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    Gate block;
    Journal journal;
    ui::ThreadManager::PostTask(kWorker, [&] { block.Wait(); journal.Add(1); });
    const ui::TaskId doomed = ui::ThreadManager::PostTask(kWorker, [&] { journal.Add(2); });
    ui::ThreadManager::PostTask(kWorker, [&] { journal.Add(3); });
    EXPECT_TRUE(ui::ThreadManager::CancelTask(doomed));
    EXPECT_FALSE(ui::ThreadManager::CancelTask(doomed)) << "a second cancel finds nothing";
    block.Open();
    ASSERT_TRUE(journal.WaitFor(2));
    worker.Stop();
    EXPECT_EQ(journal.Entries(), (std::vector<int>{1, 3}));
}

// CancelTask reports false for a task that already ran, for id 0 and for an id never handed out.
// None of these affects later posts.
TEST(FrameworkThread, CancellingAFinishedOrUnknownTaskChangesNothing) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    Journal journal;
    const ui::TaskId done = ui::ThreadManager::PostTask(kWorker, [&] { journal.Add(1); });
    ASSERT_TRUE(journal.WaitFor(1));
    EXPECT_FALSE(ui::ThreadManager::CancelTask(done));
    EXPECT_FALSE(ui::ThreadManager::CancelTask(0));
    EXPECT_FALSE(ui::ThreadManager::CancelTask(done + 100000));
    ui::ThreadManager::PostTask(kWorker, [&] { journal.Add(2); });
    ASSERT_TRUE(journal.WaitFor(2));
    EXPECT_EQ(journal.Entries(), (std::vector<int>{1, 2}));
}

// The started gate makes sure the task is already running when the cancel comes; a running task
// cannot be cancelled and still completes after release.
TEST(FrameworkThread, CancellingTheRunningTaskLetsItFinish) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    Gate started, release;
    Journal journal;
    const ui::TaskId id = ui::ThreadManager::PostTask(kWorker, [&] {
        started.Open();
        release.Wait();
        journal.Add(1);
    });
    started.Wait();
    EXPECT_FALSE(ui::ThreadManager::CancelTask(id));
    release.Open();
    EXPECT_TRUE(journal.WaitFor(1));
}

// Task 1 runs and blocks while 2..5 are queued. Stop must let 1 finish, drop 2..5 without running
// them, run OnCleanup on the worker and then refuse posts.
TEST(FrameworkThread, StopLetsTheRunningTaskFinishDropsTheQueueAndRefusesLaterPosts) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    Gate started, release;
    Journal journal;
    ui::ThreadManager::PostTask(kWorker, [&] {
        started.Open();
        release.Wait();
        journal.Add(1);
    });
    for (int i = 2; i < 6; ++i) ui::ThreadManager::PostTask(kWorker, [&, i] { journal.Add(i); });
    started.Wait();
    // Stop is called from another thread so that this one stays free to poll the registration and
    // to open the release gate while Stop is in progress.
    auto stopped = std::async(std::launch::async, [&] { worker.Stop(); });
    // Stop unregisters first: a post from now on is refused even while the task still runs.
    // (Bounded: a Stop that never unregisters fails here instead of hanging.)
    bool unregistered = false;
    // At most 1,000,000 tries with 50 µs sleeps, which bounds the wait at about 50 s plus loop
    // overhead.
    for (int tries = 0; tries < 1000000 && !unregistered; ++tries) {
        unregistered = !ui::ThreadManager::IsThreadRegistered(kWorker);
        if (!unregistered) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    EXPECT_TRUE(unregistered);
    EXPECT_EQ(ui::ThreadManager::PostTask(kWorker, [&] { journal.Add(99); }), 0u);
    release.Open();
    stopped.get();
    EXPECT_EQ(journal.Entries(), std::vector<int>{1});
    EXPECT_TRUE(worker.cleanupRan);
    EXPECT_EQ(worker.cleanupThread.load(), kWorker) << "OnCleanup runs on the worker";
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(ui::ThreadManager::PostTask(kWorker, [] {}), 0u);
}

// The second Worker asks for kWorker while the first holds it, so its Start fails. A second Start
// on the running thread is refused as well.
TEST(FrameworkThread, AnIdentifierCannotBeTakenTwice) {
    Worker first;
    ASSERT_TRUE(first.Start());
    Worker second;
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(first.Start()) << "a thread starts once";
}

// Constructing a FrameworkThread with identifier 0 makes the calling thread thread 0 without any
// Start. RunPendingTasks runs only what was queued when it was called and returns that count: 2
// the first time, then 1 for the task posted during the first run.
TEST(FrameworkThread, UiThreadRunsItsTasksWhenAsked) {
    ui::FrameworkThread uiThread(L"MainThread", 0);
    EXPECT_TRUE(ui::ThreadManager::IsOnThread(0));
    EXPECT_FALSE(ui::ThreadManager::IsOnThread(kWorker));
    std::vector<int> order;
    ui::ThreadManager::PostTask(0, [&] {
        order.push_back(1);
        ui::ThreadManager::PostTask(0, [&] { order.push_back(3); });
    });
    ui::ThreadManager::PostTask(0, [&] { order.push_back(2); });
    EXPECT_EQ(uiThread.RunPendingTasks(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2})) << "a task posted by a task waits for the next run";
    EXPECT_EQ(uiThread.RunPendingTasks(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The promise guarantees that the back-post to thread 0 has happened before this thread runs its
// queue. seenOn encodes the thread id times 100 plus the result: thread 0 gives 42, while kWorker
// would give 242.
TEST(FrameworkThread, WorkerResultComesBackToTheUiThread) {
    ui::FrameworkThread uiThread(L"MainThread", 0);
    Worker worker;
    ASSERT_TRUE(worker.Start());
    std::promise<void> posted;
    int seenOn = -1;
    ui::ThreadManager::PostTask(kWorker, [&] {
        int result = 42;  // a value of the worker's, copied into the task
        // result is captured by copy because the worker task's local is gone by the time thread 0
        // runs the posted task.
        ui::ThreadManager::PostTask(0, [&, result] { seenOn = ui::ThreadManager::GetCurrentThreadIdentifier() * 100 + result; });
        posted.set_value();
    });
    posted.get_future().wait();
    uiThread.RunPendingTasks();
    EXPECT_EQ(seenOn, 42) << "ran on thread 0 with the copied result";
}

// RunOnCurrentThreadWithLoop runs OnInit first; a post made inside OnInit is accepted, then the
// loop runs it. The task's Stop ends the loop, OnCleanup follows, and identifier 0 is unregistered
// afterwards.
TEST(FrameworkThread, UiLoopRunsInitLoopCleanupAndUnregisters) {
    struct UiThread : ui::FrameworkThread {
        UiThread() : FrameworkThread(L"MainThread", 0) {}
        std::vector<std::string> steps;
        void OnInit() override {
            steps.push_back("init");
            ui::ThreadManager::PostTask(0, [this] {
                steps.push_back("task");
                Stop();
            });
        }
        void OnCleanup() override { steps.push_back("cleanup"); }
    } uiThread;
    uiThread.RunOnCurrentThreadWithLoop();
    EXPECT_EQ(uiThread.steps, (std::vector<std::string>{"init", "task", "cleanup"}));
    EXPECT_FALSE(ui::ThreadManager::IsThreadRegistered(0));
}

// The base provides ToWeakCallback and GetWeakFlag; calls is changed only through a callback bound
// to this object's flag.
struct Owner : ui::SupportWeakCallback {
    int calls = 0;
};

// After the owner is destroyed, both wrappers skip the wrapped call. The one returning int gives 0
// instead of 7, and Expired reports true.
TEST(WeakCallback, CallOnADestroyedObjectIsSkipped) {
    auto owner = std::make_unique<Owner>();
    int calls = 0;
    auto call = owner->ToWeakCallback([&calls] { ++calls; });
    auto answer = owner->ToWeakCallback([] { return 7; });
    call();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer(), 7);
    owner.reset();
    call();
    EXPECT_EQ(calls, 1) << "a call on a destroyed owner is skipped";
    EXPECT_EQ(answer(), 0) << "a skipped call gives a value-initialised result";
    EXPECT_TRUE(call.Expired());
}

// Cancel disables only callbacks made before it; a callback made from the same flag afterwards
// runs. That gives 1 call, not 2.
TEST(WeakCallback, FlagCancelSkipsEarlierCallsOnly) {
    ui::WeakCallbackFlag flag;
    int calls = 0;
    auto early = flag.ToWeakCallback([&] { ++calls; });
    flag.Cancel();
    EXPECT_FALSE(flag.HasUsed());
    auto late = flag.ToWeakCallback([&] { ++calls; });
    early();
    late();
    EXPECT_EQ(calls, 1);
}

// The first task blocks the worker, so the window-bound task and the back-posting task are still
// queued when the window is reset.
TEST(WeakCallback, WorkerTaskOfAClosedWindowIsSkipped) {
    ui::FrameworkThread uiThread(L"MainThread", 0);
    Worker worker;
    ASSERT_TRUE(worker.Start());
    Gate block;
    std::atomic<int> workerRuns{0};
    auto window = std::make_unique<Owner>();
    Owner* raw = window.get();
    ui::ThreadManager::PostTask(kWorker, [&] { block.Wait(); });
    // Queued work bound to the window, and a result posted back to it.
    ui::ThreadManager::PostTask(kWorker, window->ToWeakCallback([&workerRuns] { ++workerRuns; }));
    std::promise<void> backPosted;
    // The flag is taken while the window is alive; the UI-thread callback built from it later is
    // skipped, so raw is never used after the reset.
    ui::ThreadManager::PostTask(kWorker, [&, flag = window->GetWeakFlag()] {
        ui::ThreadManager::PostTask(0, ui::WeakCallback(flag, [raw] { ++raw->calls; }));
        backPosted.set_value();
    });
    window.reset();  // the window closes while the work waits
    block.Open();
    backPosted.get_future().wait();
    uiThread.RunPendingTasks();
    EXPECT_EQ(workerRuns.load(), 0);
}

}  // namespace
