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
// takes all of it back when the thread ends. A walk of MuPDF's stacks at most 160 bytes a level
// for each object it follows, and every object it follows holds at least 150 bytes of the
// operation's memory (its dictionary, entries and cross-reference slot): 4 GiB of stack outlasts
// the 4 GiB ceiling (kOperationMemoryCeiling) with room to spare.
constexpr size_t kOperationStackBytes = size_t{4} << 30;

// Runs `work` on a new thread with kOperationStackBytes of stack and waits for it to end; the
// calling thread does nothing meanwhile. `work` must not throw. Throws std::system_error when the
// thread cannot be made.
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
