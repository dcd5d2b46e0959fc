#include "app/process_heap.h"

#include <malloc.h>

namespace {

// Freed memory at the top of a heap (the main one and each thread's) is given back only beyond
// this much: far more than the buffers of the streams a page opens and closes. What is kept is
// never more than an operation's own peak, and a larger peak shrinks back to this.
constexpr int kTrimThresholdBytes = 64 * 1024 * 1024;
// Each growth of the heap takes this much more than asked, so the heap grows in few steps.
constexpr int kTopPadBytes = 16 * 1024 * 1024;

}  // namespace

void KeepFreedMemoryInProcess() {
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    mallopt(M_TOP_PAD, kTopPadBytes);
}
