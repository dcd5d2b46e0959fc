#pragma once
// Weak callbacks: a call bound to an object's lifetime is skipped once the object is gone.
//
// An object derived from SupportWeakCallback owns a flag (a shared_ptr); WeakCallback keeps only a
// weak_ptr to it. Testing the weak_ptr is safe from any thread. The test and the call are not one
// atomic step, though: a callback that runs on a worker thread may find its window alive and see
// it destroyed on the UI thread a moment later. Therefore:
//   - a callback that touches a window or control must run on the UI thread (post it there), where
//     the window is also destroyed, so the test and the call cannot interleave with destruction;
//   - a callback that runs on a worker uses only the copies it carries; its weak binding merely
//     skips work whose window has already closed.

#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

struct WeakFlag {};

template <typename Closure>
class WeakCallback {
public:
    WeakCallback(std::weak_ptr<WeakFlag> flag, Closure closure)
        : m_flag(std::move(flag)), m_closure(std::move(closure)) {}

    // Calls the closure when the owner still lives; otherwise does nothing and returns a
    // value-initialised result.
    template <typename... Args>
    auto operator()(Args&&... args) const
        -> decltype(std::declval<const Closure&>()(std::forward<Args>(args)...)) {
        using Result = decltype(m_closure(std::forward<Args>(args)...));
        if (!m_flag.expired()) return m_closure(std::forward<Args>(args)...);
        if constexpr (std::is_void_v<Result>) {
            return;
        } else {
            return Result();
        }
    }

    bool Expired() const { return m_flag.expired(); }

private:
    std::weak_ptr<WeakFlag> m_flag;
    Closure m_closure;
};

// Base of every object whose calls may be bound weakly (windows, controls, data providers).
// Its flag lives exactly as long as the object; a copy gets a flag of its own.
class SupportWeakCallback {
public:
    SupportWeakCallback() : m_weakFlag(std::make_shared<WeakFlag>()) {}
    SupportWeakCallback(const SupportWeakCallback&) : SupportWeakCallback() {}
    SupportWeakCallback& operator=(const SupportWeakCallback&) { return *this; }
    virtual ~SupportWeakCallback() = default;

    // Any thread.
    std::weak_ptr<WeakFlag> GetWeakFlag() const { return m_weakFlag; }

    template <typename Closure>
    WeakCallback<std::decay_t<Closure>> ToWeakCallback(Closure&& closure) const {
        return WeakCallback<std::decay_t<Closure>>(GetWeakFlag(), std::forward<Closure>(closure));
    }

private:
    std::shared_ptr<WeakFlag> m_weakFlag;
};

// A flag an owner keeps for a group of calls (a timer, a request) and may cancel on its own:
// Cancel() makes every call bound so far be skipped; calls bound afterwards use a new flag.
// UI thread only (the calls it binds may be tested anywhere).
class WeakCallbackFlag {
public:
    WeakCallbackFlag() = default;
    WeakCallbackFlag(const WeakCallbackFlag&) = delete;
    WeakCallbackFlag& operator=(const WeakCallbackFlag&) = delete;

    std::weak_ptr<WeakFlag> GetWeakFlag() {
        if (!m_flag) m_flag = std::make_shared<WeakFlag>();
        return m_flag;
    }
    void Cancel() { m_flag.reset(); }
    // True while calls bound to the current flag may still run.
    bool HasUsed() const { return m_flag != nullptr; }

    template <typename Closure>
    WeakCallback<std::decay_t<Closure>> ToWeakCallback(Closure&& closure) {
        return WeakCallback<std::decay_t<Closure>>(GetWeakFlag(), std::forward<Closure>(closure));
    }

private:
    std::shared_ptr<WeakFlag> m_flag;
};

}  // namespace ui
