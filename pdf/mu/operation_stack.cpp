#include "pdf/mu/operation_stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <utility>

#include "app/sanitizers.h"

// The sanitizers must be told when the stack changes under them; ThreadSanitizer follows a
// thread's own stack only, so under it the work runs on a thread of its own.
#if PZ_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace mu {
namespace {

thread_local bool onOperationStack = false;

// The lowest pages stay unmapped: a recursion past the stack ends in a fault, never in memory
// that belongs to something else.
constexpr size_t kGuardBytes = size_t{1} << 16;

[[noreturn]] void ThrowSystemError(int code, const char* what) {
    throw std::system_error(code, std::generic_category(), what);
}

void* Start(void* argument) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
    onOperationStack = true;
    (*work)();
    return nullptr;
}

// Reserved without counting against the machine's commit limit (MAP_NORESERVE): only what a
// recursion touches is ever backed.
void* ReserveStack() {
    void* stack = mmap(nullptr, kOperationStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        ThrowSystemError(errno, "cannot reserve an operation's stack");
    if (mprotect(stack, kGuardBytes, PROT_NONE) != 0) {
        const int error = errno;
        munmap(stack, kOperationStackBytes);
        ThrowSystemError(error, "cannot guard an operation's stack");
    }
    return stack;
}

}  // namespace

OperationStackThread::OperationStackThread(std::function<void()> work) : stack(ReserveStack()) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstack(&attributes, static_cast<char*>(stack) + kGuardBytes,
                                      kOperationStackBytes - kGuardBytes);
        if (error == 0)
            error = pthread_create(&thread, &attributes, Start, owned.get());
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        munmap(stack, kOperationStackBytes);
        ThrowSystemError(error, "cannot start an operation's thread");
    }
    owned.release();  // the thread's now
}

OperationStackThread::OperationStackThread(OperationStackThread&& other) noexcept
    : thread(other.thread), stack(std::exchange(other.stack, nullptr)) {}

OperationStackThread::~OperationStackThread() { Join(); }

void OperationStackThread::Join() {
    if (stack == nullptr)
        return;
    pthread_join(thread, nullptr);
    munmap(stack, kOperationStackBytes);
    stack = nullptr;
}

#if !PZ_TSAN
namespace {

// The stack of one RunOnOperationStack, unmapped when it ends.
class ReservedStack {
public:
    ReservedStack() : base(static_cast<char*>(ReserveStack())) {}
    ~ReservedStack() { munmap(base, kOperationStackBytes); }
    ReservedStack(const ReservedStack&) = delete;
    ReservedStack& operator=(const ReservedStack&) = delete;

    char* Bottom() const { return base + kGuardBytes; }
    static constexpr size_t Size() { return kOperationStackBytes - kGuardBytes; }

private:
    char* base;
};

// What the switch to the operation's stack and back needs.
struct Switch {
    const std::function<void()>* work;
    ucontext_t caller;
    ucontext_t operation;
#if PZ_ASAN
    void* callerFakeStack = nullptr;
    const void* callerBottom = nullptr;
    size_t callerSize = 0;
#endif
};

// Runs on the operation's stack; returns to the caller through the context's link.
void OnReservedStack(unsigned high, unsigned low) {
    auto* state = reinterpret_cast<Switch*>((static_cast<uintptr_t>(high) << 32) | low);
#if PZ_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &state->callerBottom, &state->callerSize);
#endif
    onOperationStack = true;
    (*state->work)();
    onOperationStack = false;
#if PZ_ASAN
    // This stack is done with: nothing of it is kept for a switch back.
    __sanitizer_start_switch_fiber(nullptr, state->callerBottom, state->callerSize);
#endif
}

}  // namespace

// The same thread goes on, on a stack of its own: no thread is made, and the process keeps the
// heap, the locks and the MuPDF context the caller has.
void RunOnOperationStack(const std::function<void()>& work) {
    ReservedStack stack;
    Switch state;
    state.work = &work;
    if (getcontext(&state.operation) != 0)
        ThrowSystemError(errno, "cannot prepare an operation's stack");
    state.operation.uc_stack.ss_sp = stack.Bottom();
    state.operation.uc_stack.ss_size = ReservedStack::Size();
    state.operation.uc_link = &state.caller;
    const auto address = reinterpret_cast<uintptr_t>(&state);
    makecontext(&state.operation, reinterpret_cast<void (*)()>(OnReservedStack), 2,
                static_cast<unsigned>(address >> 32), static_cast<unsigned>(address & 0xFFFFFFFFu));
#if PZ_ASAN
    __sanitizer_start_switch_fiber(&state.callerFakeStack, stack.Bottom(), ReservedStack::Size());
#endif
    if (swapcontext(&state.caller, &state.operation) != 0)
        ThrowSystemError(errno, "cannot switch to an operation's stack");
#if PZ_ASAN
    __sanitizer_finish_switch_fiber(state.callerFakeStack, nullptr, nullptr);
#endif
}
#else
void RunOnOperationStack(const std::function<void()>& work) {
    OperationStackThread thread([&work] { work(); });
    thread.Join();
}
#endif

bool OnOperationStack() { return onOperationStack; }

}  // namespace mu
