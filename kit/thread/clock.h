#pragma once
// Time sources for timers: the steady clock for the program, a manual clock for tests.

#include <atomic>
#include <cstdint>

namespace ui {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back. Any thread.
    virtual int64_t NowMs() const = 0;
};

class SteadyClock : public Clock {
public:
    int64_t NowMs() const override;
};

// Time moves only when told to.
class ManualClock : public Clock {
public:
    int64_t NowMs() const override { return m_now; }
    void Advance(int64_t ms) { m_now += ms > 0 ? ms : 0; }

private:
    std::atomic<int64_t> m_now{0};
};

}  // namespace ui
