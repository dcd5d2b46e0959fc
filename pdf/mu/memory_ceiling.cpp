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
// not enough of it. A refusal marks the operation unless it only asked for room to spare.
bool Charge(MemoryAccount* account, size_t bytes, bool spare = false) {
    const size_t before = account->held.fetch_add(bytes, std::memory_order_relaxed);
    const size_t limit = ceiling.load(std::memory_order_relaxed);
    if (bytes > limit || before > limit - bytes) {
        account->held.fetch_sub(bytes, std::memory_order_relaxed);
        if (!spare)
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

// A block keeps the account it was made for: growing it charges that operation. MuPDF grows some
// of its tables an entry at a time (the object table among them): a block that grows gets half
// again the room it had, so growing it n times moves it some log n times instead of n, and a
// later call that fits in that room, or shrinks it by less than half, leaves it where it is.
void* Reallocate(void* opaque, void* block, size_t size) {
    if (block == nullptr)
        return Allocate(opaque, size);
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    MemoryAccount* account = header->account;
    const size_t old = header->size;
    const size_t total = size + sizeof(BlockHeader);
    if (total <= old && total >= old / 2)
        return block;
    size_t room = total;
    if (total > old) {
        const size_t roomy = old <= SIZE_MAX / 3 ? old + old / 2 : total;
        if (roomy > total && Charge(account, roomy - old, true))
            room = roomy;
        else if (!Charge(account, total - old))
            return nullptr;
    }
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, room));
    if (moved == nullptr) {
        if (room > old)
            account->held.fetch_sub(room - old, std::memory_order_relaxed);
        return nullptr;
    }
    moved->size = room;
    if (room < old)
        account->held.fetch_sub(old - room, std::memory_order_relaxed);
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
