/*
 * Keeps the UI thread's timers in an unsorted vector and finds the earliest by a linear scan. Ties
 * on due time are ordered by an ever-increasing sequence counter. Timers whose weak flag has
 * expired are removed lazily, before each pick and each query, not when the flag dies.
 */
#include "kit/thread/timer_manager.h"

#include <algorithm>

namespace ui {

TimerManager::TimerManager(std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<SteadyClock>()) {}

void TimerManager::SetClock(std::shared_ptr<Clock> clock) {
    m_clock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

void TimerManager::SetWakeCallback(std::function<void()> wake) { m_wake = std::move(wake); }

bool TimerManager::AddTimer(const std::weak_ptr<WeakFlag>& flag, TimerCallback callback,
                            uint32_t delayMs, int repeatTimes) {
    if (flag.expired() || !callback || repeatTimes == 0) return false;
    Timer timer;
    timer.flag = flag;
    timer.callback = std::move(callback);
    timer.interval = delayMs;
    // Any negative count is stored as forever, which never reaches 1 and so never ends.
    timer.remaining = repeatTimes < 0 ? kRepeatForever : repeatTimes;
    // A repeating timer of 0 ms would fire forever within one run.
    if (timer.remaining != 1 && timer.interval == 0) timer.interval = 1;
    timer.due = m_clock->NowMs() + timer.interval;
    // The sequence number orders timers with equal due times by when they were added.
    timer.order = m_nextOrder++;
    m_timers.push_back(std::move(timer));
    if (m_wake) m_wake();
    return true;
}

size_t TimerManager::RunDueTimers() {
    // Time is read once, so a timer that fell behind catches up. Example: interval 10, due 100 and
    // now 135 fire at due 100, 110, 120 and 130, then stop at 140.
    const int64_t now = m_clock->NowMs();
    size_t fired = 0;
    while (true) {
        // Pruning inside the loop lets a callback that resets a flag stop other timers in the same
        // run.
        DropExpired();
        auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                     [](const Timer& a, const Timer& b) {
                                         return a.due != b.due ? a.due < b.due : a.order < b.order;
                                     });
        if (next == m_timers.end() || next->due > now) break;
        // The callback may add or cancel timers, so it runs from a copy after the bookkeeping.
        TimerCallback callback = next->callback;
        if (next->remaining == 1) {
            m_timers.erase(next);
        } else {
            next->due += next->interval;
            // A new sequence number puts a rescheduled timer behind others due at the same time.
            next->order = m_nextOrder++;
            if (next->remaining > 0) --next->remaining;
        }
        callback();
        ++fired;
    }
    return fired;
}

std::optional<int64_t> TimerManager::NextDueInMs() {
    DropExpired();
    if (m_timers.empty()) return std::nullopt;
    int64_t due = m_timers.front().due;
    for (const Timer& timer : m_timers) due = std::min(due, timer.due);
    // An overdue timer reports 0 rather than a negative wait.
    return std::max<int64_t>(0, due - m_clock->NowMs());
}

size_t TimerManager::PendingCount() {
    DropExpired();
    return m_timers.size();
}

// Clear does not call the wake callback.
void TimerManager::Clear() { m_timers.clear(); }

void TimerManager::DropExpired() {
    std::erase_if(m_timers, [](const Timer& timer) { return timer.flag.expired(); });
}

}  // namespace ui
