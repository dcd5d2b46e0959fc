#pragma once
// A ceiling on the memory MuPDF holds for one operation, kept where MuPDF allocates: every MuPDF
// context of the program allocates through CeilingAllocator(). Each block is charged to the
// operation whose thread made it, and stays charged to it wherever and whenever it is freed (a
// store item may outlive its operation, or be dropped by another thread). An allocation that
// would take the operation past the ceiling is refused as if the machine had no more memory:
// MuPDF then empties its store and tries again, and raises its out-of-memory error when that
// does not help, so whatever path a file leads MuPDF along fails with the operation's message
// instead of taking the machine.

#include <cstddef>

extern "C" {
#include <mupdf/fitz.h>
}

namespace mu {

// Four times the most one page may need within the other budgets (256 MB of content, a picture
// and its converted copy of 256 MB each, a page picture of 256 MB): room for several pages being
// drawn at once by the render's workers, which share their operation's ceiling. Two operations at
// once (the window's and the worker's) hold no more than a third of a 24 GB machine.
constexpr size_t kOperationMemoryCeiling = size_t{4} << 30;

// The allocator every MuPDF context is made with.
fz_alloc_context* CeilingAllocator();

class MemoryAccount;

// What MuPDF allocates on this thread while it lives is charged to one operation: the one already
// charged on this thread (an operation run inside another is part of it), or a fresh one. What
// is allocated outside any operation is charged to one account for the whole program, under the
// same ceiling. Throws std::bad_alloc when it cannot make the account.
class OperationMemory {
public:
    OperationMemory();
    // Charges this thread to `account` (CurrentMemoryAccount() of another thread), for a worker
    // of that thread's operation. The other thread's OperationMemory must outlive this one.
    explicit OperationMemory(MemoryAccount* account);
    ~OperationMemory();
    OperationMemory(const OperationMemory&) = delete;
    OperationMemory& operator=(const OperationMemory&) = delete;

private:
    MemoryAccount* previous;
    MemoryAccount* own;
};

// The account this thread's allocations are charged to now.
MemoryAccount* CurrentMemoryAccount();

// Throws mu::Error (out of memory) when this thread's operation has been refused an allocation
// at its ceiling. MuPDF passes over some failures while it draws (a picture or a font left out,
// counted as an error of the page), so what it made since may lack them: checked before an
// output is put in place. Nothing outside an operation.
void RefuseIfCeilingReached();

// For tests: while it lives, the ceiling is `bytes` instead of kOperationMemoryCeiling, so a small
// file can show what a large one does. Not for use while other threads work.
class MemoryCeilingForTest {
public:
    explicit MemoryCeilingForTest(size_t bytes);
    ~MemoryCeilingForTest();
    MemoryCeilingForTest(const MemoryCeilingForTest&) = delete;
    MemoryCeilingForTest& operator=(const MemoryCeilingForTest&) = delete;

private:
    size_t previous;
};

}  // namespace mu
