#include "app/process_heap.h"

#include <malloc.h>

namespace {

// Freed memory at the heap's top is given back only beyond this much: more than the buffers of
// the streams a page opens and closes, bounded so that an idle program after a large document
// does not hold its peak for ever.
constexpr int kTrimThresholdBytes = 64 * 1024 * 1024;
// Each growth of the heap takes this much more than asked, so the heap grows in few steps.
constexpr int kTopPadBytes = 16 * 1024 * 1024;

}  // namespace

void KeepFreedMemoryInProcess() {
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    mallopt(M_TOP_PAD, kTopPadBytes);
}
