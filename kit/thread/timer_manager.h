#pragma once
// Timers of the UI thread: a callback after a delay in milliseconds, a given number of times,
// bound to a weak flag (a WeakCallbackFlag or an object's flag): once the flag is reset or its
// owner destroyed, the timer never fires again.
//
// UI thread only. Time comes from a Clock: the host drives real time (it calls RunDueTimers when
// NextDueInMs says so and re-arms when the wake callback tells it the earliest timer changed);
// tests use a ManualClock and call RunDueTimers after advancing it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/weak_callback.h"
#include "kit/thread/clock.h"

namespace ui {

using TimerCallback = std::function<void()>;

class TimerManager {
public:
    static constexpr int kRepeatForever = -1;

    explicit TimerManager(std::shared_ptr<Clock> clock = nullptr);

    void SetClock(std::shared_ptr<Clock> clock);
    Clock& GetClock() const { return *m_clock; }

    // Called whenever a timer is added (the host re-arms its native timer). May be empty.
    void SetWakeCallback(std::function<void()> wake);

    // Runs `callback` `delayMs` after now, then every `delayMs` again until it has run
    // `repeatTimes` times (kRepeatForever: until the flag expires). A repeating timer waits at
    // least 1 ms. False (nothing added) when the flag has expired, the callback is empty or
    // repeatTimes is 0.
    bool AddTimer(const std::weak_ptr<WeakFlag>& flag, TimerCallback callback, uint32_t delayMs,
                  int repeatTimes);

    // Fires, in order of due time (then of adding), every timer due at the clock's present time;
    // a repeating timer that fell behind fires once per missed period. Returns how many fired.
    size_t RunDueTimers();

    // Milliseconds until the next live timer is due (0 when overdue); empty when none is pending.
    std::optional<int64_t> NextDueInMs();
    // Live timers still pending.
    size_t PendingCount();
    void Clear();

private:
    struct Timer {
        std::weak_ptr<WeakFlag> flag;
        TimerCallback callback;
        int64_t due = 0;
        uint32_t interval = 0;
        int remaining = 0;
        uint64_t order = 0;
    };

    void DropExpired();

    std::shared_ptr<Clock> m_clock;
    std::vector<Timer> m_timers;
    std::function<void()> m_wake;
    uint64_t m_nextOrder = 0;
};

}  // namespace ui
