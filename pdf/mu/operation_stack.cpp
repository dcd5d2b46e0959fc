#include "pdf/mu/operation_stack.h"

#include "app/process_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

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
    GrowThreadHeap();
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

void RunOnOperationStack(const std::function<void()>& work) {
    OperationStackThread thread([&work] { work(); });
    thread.Join();
}

bool OnOperationStack() { return onOperationStack; }

}  // namespace mu
