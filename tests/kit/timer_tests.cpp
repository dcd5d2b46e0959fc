// UI-thread timers on a clock the test advances.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/thread/timer_manager.h"

namespace {

// The manual clock is shared with the manager, so time moves only through Advance. Advance then
// runs whatever has come due at once on the test thread.
class TimerTest : public ::testing::Test {
protected:
    std::shared_ptr<ui::ManualClock> clock = std::make_shared<ui::ManualClock>();
    ui::TimerManager timers{clock};
    std::vector<std::string> fired;

    void Advance(int64_t ms) {
        clock->Advance(ms);
        timers.RunDueTimers();
    }
};

// At 99 ms nothing has fired and the next timer is 1 ms away. At 100 ms both 100 ms timers fire in
// the order they were added. A single jump of 500 ms fires the 300 ms timer only once.
TEST_F(TimerTest, TimersFireInDueOrderAsTheClockAdvances) {
    ui::WeakCallbackFlag flag;
    timers.AddTimer(flag.GetWeakFlag(), [&] { fired.push_back("c300"); }, 300, 1);
    timers.AddTimer(flag.GetWeakFlag(), [&] { fired.push_back("a100"); }, 100, 1);
    timers.AddTimer(flag.GetWeakFlag(), [&] { fired.push_back("b100"); }, 100, 1);
    Advance(99);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(timers.NextDueInMs(), 1);
    Advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a100", "b100"})) << "equal due times keep their adding order";
    Advance(500);
    EXPECT_EQ(fired, (std::vector<std::string>{"a100", "b100", "c300"}));
    EXPECT_EQ(timers.PendingCount(), 0u);
    EXPECT_FALSE(timers.NextDueInMs().has_value());
}

// A single run at 1000 ms fires every due occurrence in due-time order: r at 100 and 200, once250,
// then r at 300. After three firings the repeating timer is gone.
TEST_F(TimerTest, RepeatedTimerFiresItsCountInterleavedWithOthers) {
    ui::WeakCallbackFlag flag;
    timers.AddTimer(flag.GetWeakFlag(), [&] { fired.push_back("r"); }, 100, 3);
    timers.AddTimer(flag.GetWeakFlag(), [&] { fired.push_back("once250"); }, 250, 1);
    Advance(1000);
    EXPECT_EQ(fired, (std::vector<std::string>{"r", "r", "once250", "r"}));
    Advance(1000);
    EXPECT_EQ(fired.size(), 4u);
}

// A 10 ms period over 55 ms fires at 10, 20, 30, 40 and 50, which is 5 times. After Cancel the
// next run fires nothing and drops the timer.
TEST_F(TimerTest, ForeverTimerRunsUntilItsFlagIsReset) {
    ui::WeakCallbackFlag flag;
    int count = 0;
    timers.AddTimer(flag.GetWeakFlag(), [&] { ++count; }, 10, ui::TimerManager::kRepeatForever);
    Advance(55);
    EXPECT_EQ(count, 5);
    flag.Cancel();
    Advance(100);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(timers.PendingCount(), 0u);
}

TEST_F(TimerTest, ResettingTheFlagCancelsOnlyItsTimers) {
    ui::WeakCallbackFlag expiry, poll;
    timers.AddTimer(expiry.GetWeakFlag(), [&] { fired.push_back("expiry"); }, 180000, 1);
    timers.AddTimer(poll.GetWeakFlag(), [&] { fired.push_back("poll"); }, 3000, 1);
    expiry.Cancel();
    Advance(200000);
    EXPECT_EQ(fired, std::vector<std::string>{"poll"});
}

// Cancelling another flag inside a callback stops a timer that is due in the same run. A timer
// added during the run is due 3000 ms after it was added, so it fires only on the next Advance.
TEST_F(TimerTest, CallbackMayRearmAndCancelDuringARun) {
    ui::WeakCallbackFlag flag, other;
    timers.AddTimer(flag.GetWeakFlag(), [&] {
        fired.push_back("first");
        other.Cancel();  // the due "second" must not fire any more
        timers.AddTimer(flag.GetWeakFlag(), [&] { fired.push_back("again"); }, 3000, 1);
    }, 3000, 1);
    timers.AddTimer(other.GetWeakFlag(), [&] { fired.push_back("second"); }, 3000, 1);
    Advance(3000);
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
    Advance(3000);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "again"}));
}

TEST_F(TimerTest, TimerOfADestroyedOwnerNeverFires) {
    struct Owner : ui::SupportWeakCallback {};
    auto owner = std::make_unique<Owner>();
    timers.AddTimer(owner->GetWeakFlag(), [&] { fired.push_back("owner"); }, 10, 1);
    owner.reset();
    Advance(10);
    EXPECT_TRUE(fired.empty());
}

// A timer is refused if its flag is already dead, if its count is 0 or if its callback is null;
// none of them is queued.
TEST_F(TimerTest, RefusedWithoutALiveFlagOrWithZeroTimes) {
    ui::WeakCallbackFlag flag;
    std::weak_ptr<ui::WeakFlag> dead = flag.GetWeakFlag();
    flag.Cancel();
    EXPECT_FALSE(timers.AddTimer(dead, [] {}, 10, 1));
    EXPECT_FALSE(timers.AddTimer(flag.GetWeakFlag(), [] {}, 10, 0));
    EXPECT_FALSE(timers.AddTimer(flag.GetWeakFlag(), nullptr, 10, 1));
    EXPECT_EQ(timers.PendingCount(), 0u);
}

// Adding a timer calls the wake callback once. NextDueInMs is measured from the clock: 40 just
// after adding, then 0 rather than -10 once the clock has passed the due time without a run.
TEST_F(TimerTest, WakeCallbackTellsTheHostToRearm) {
    int wakes = 0;
    timers.SetWakeCallback([&] { ++wakes; });
    ui::WeakCallbackFlag flag;
    timers.AddTimer(flag.GetWeakFlag(), [] {}, 40, 1);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(timers.NextDueInMs(), 40);
    clock->Advance(50);
    EXPECT_EQ(timers.NextDueInMs(), 0) << "overdue";
}

}  // namespace
