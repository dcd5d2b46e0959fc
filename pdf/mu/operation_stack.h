#pragma once
// The stack MuPDF works on for an operation. MuPDF 1.21 recurses over a document's objects, one
// frame a step, in walks no check here can foresee every shape of; on a thread's usual 8 MB a
// chain of some 100,000 objects ends the program. On this stack a chain long enough to fill it
// would hold more than the operation's memory ceiling first (see kOperationStackBytes), so MuPDF
// fails with its out-of-memory error instead.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace mu {

// Reserved, not committed: the kernel gives a page of it only when a recursion reaches it, and
// takes all of it back when the thread ends. MuPDF 1.21's walks over objects stack at most 160
// bytes for each object they follow (its resource walk; the save's marking 96, a copy 144 but
// bounded by its error handlers), and every object followed holds at least 300 bytes of the
// operation's memory (its cross-reference slot, its dictionary with room for ten entries, the
// reference to it): the 4 GiB ceiling (kOperationMemoryCeiling) is reached with a little over
// half of this stack used.
constexpr size_t kOperationStackBytes = size_t{4} << 30;

// Runs `work` on a stack of kOperationStackBytes, on the calling thread (on a thread of its own
// under ThreadSanitizer, which the caller waits for), and returns when it ends. `work` must not
// throw. Throws std::system_error when the stack cannot be had.
void RunOnOperationStack(const std::function<void()>& work);

// Whether this thread runs on such a stack (RunOnOperationStack or OperationStackThread).
bool OnOperationStack();

// A thread with kOperationStackBytes of stack, for the workers of an operation; joined by the
// destructor. `work` must not throw. Throws std::system_error when the thread cannot be made.
class OperationStackThread {
public:
    explicit OperationStackThread(std::function<void()> work);
    ~OperationStackThread();
    OperationStackThread(OperationStackThread&& other) noexcept;
    OperationStackThread& operator=(OperationStackThread&&) = delete;
    OperationStackThread(const OperationStackThread&) = delete;
    OperationStackThread& operator=(const OperationStackThread&) = delete;

    void Join();

private:
    pthread_t thread{};
    void* stack = nullptr;  // ours to unmap once the thread has ended
};

}  // namespace mu
