#include "pdf/mu/memory_ceiling.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "pdf/mu/error.h"

namespace mu {

// What one operation holds. `held` counts the bytes of its live blocks, headers included, plus
// one for each OperationMemory that charges to it: the account is freed when the last of its
// blocks and scopes is gone, on whichever thread that happens.
class MemoryAccount {
public:
    std::atomic<size_t> held{1};
    std::atomic<bool> refused{false};
};

namespace {

// Each block starts with its size and its account. Sixteen bytes, so what MuPDF gets keeps the
// alignment malloc gives.
struct alignas(16) BlockHeader {
    size_t size;
    MemoryAccount* account;
};
static_assert(sizeof(BlockHeader) == 16);
static_assert(alignof(std::max_align_t) <= alignof(BlockHeader));

std::atomic<size_t> ceiling{kOperationMemoryCeiling};

// Outside every operation; never freed.
MemoryAccount* ProgramAccount() {
    static MemoryAccount* const account = new MemoryAccount;
    return account;
}

thread_local MemoryAccount* current = nullptr;

MemoryAccount* Charged() { return current != nullptr ? current : ProgramAccount(); }

// Takes `bytes` from `account`'s room under the ceiling; false, taking nothing, when there is
// not enough of it.
bool Charge(MemoryAccount* account, size_t bytes) {
    const size_t before = account->held.fetch_add(bytes, std::memory_order_relaxed);
    const size_t limit = ceiling.load(std::memory_order_relaxed);
    if (bytes > limit || before > limit - bytes) {
        account->held.fetch_sub(bytes, std::memory_order_relaxed);
        account->refused.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void Release(MemoryAccount* account, size_t bytes) {
    if (account->held.fetch_sub(bytes, std::memory_order_acq_rel) == bytes && account != ProgramAccount())
        delete account;
}

void* Allocate(void*, size_t size) {
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    const size_t total = size + sizeof(BlockHeader);
    MemoryAccount* account = Charged();
    if (!Charge(account, total))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(total));
    if (header == nullptr) {
        Release(account, total);
        return nullptr;
    }
    header->size = total;
    header->account = account;
    return header + 1;
}

void Free(void*, void* block) {
    if (block == nullptr)
        return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    MemoryAccount* account = header->account;
    const size_t total = header->size;
    std::free(header);
    Release(account, total);
}

// A block keeps the account it was made for: growing it charges that operation.
void* Reallocate(void* opaque, void* block, size_t size) {
    if (block == nullptr)
        return Allocate(opaque, size);
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    MemoryAccount* account = header->account;
    const size_t old = header->size;
    const size_t total = size + sizeof(BlockHeader);
    if (total > old && !Charge(account, total - old))
        return nullptr;
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, total));
    if (moved == nullptr) {
        if (total > old)
            account->held.fetch_sub(total - old, std::memory_order_relaxed);
        return nullptr;
    }
    moved->size = total;
    if (total < old)
        account->held.fetch_sub(old - total, std::memory_order_relaxed);
    return moved + 1;
}

fz_alloc_context allocator = {nullptr, Allocate, Reallocate, Free};

}  // namespace

fz_alloc_context* CeilingAllocator() { return &allocator; }

MemoryAccount* CurrentMemoryAccount() { return Charged(); }

void RefuseIfCeilingReached() {
    if (current != nullptr && current->refused.load(std::memory_order_relaxed))
        throw Error(FZ_ERROR_MEMORY, "the operation reached its memory ceiling");
}

OperationMemory::OperationMemory() : previous(current), own(current) {
    if (own == nullptr)
        own = new MemoryAccount;  // held starts at one: this scope
    else
        own->held.fetch_add(1, std::memory_order_relaxed);
    current = own;
}

OperationMemory::OperationMemory(MemoryAccount* account) : previous(current), own(account) {
    own->held.fetch_add(1, std::memory_order_relaxed);
    current = own;
}

OperationMemory::~OperationMemory() {
    current = previous;
    Release(own, 1);
}

MemoryCeilingForTest::MemoryCeilingForTest(size_t bytes) : previous(ceiling.exchange(bytes)) {}

MemoryCeilingForTest::~MemoryCeilingForTest() { ceiling.store(previous); }

}  // namespace mu
