#include "app/process_heap.h"

#include <malloc.h>

#include <array>
#include <cstdlib>

namespace {

// Freed memory at the top of a heap (the main one and each thread's) is given back only beyond
// this much: far more than the buffers of the streams a page opens and closes. What is kept is
// never more than an operation's own peak, and a larger peak shrinks back to this.
constexpr int kTrimThresholdBytes = 64 * 1024 * 1024;
// Each growth of the heap takes this much more than asked, so the heap grows in few steps.
constexpr int kTopPadBytes = 16 * 1024 * 1024;

// Steps under malloc's mmap threshold (128 KB), so that each is taken from the heap itself.
constexpr size_t kGrowthStepBytes = 120 * 1024;
// A new thread's heap starts with the top padding (16 MiB); an operation on a book of a thousand
// pages takes some 8 MiB more. Far under the 64 MiB one thread's heap holds.
constexpr size_t kGrowthSteps = 32 * 1024 * 1024 / kGrowthStepBytes;

}  // namespace

void GrowThreadHeap() {
    std::array<void*, kGrowthSteps> steps{};
    for (void*& step : steps) {
        step = std::malloc(kGrowthStepBytes);
        // Seen as used, so the compiler keeps the allocation.
        __asm__ volatile("" : : "r"(step) : "memory");
    }
    // Last first: each joins the free top of the heap as it goes.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        std::free(*step);
}

void KeepFreedMemoryInProcess() {
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    mallopt(M_TOP_PAD, kTopPadBytes);
}
