/*
 * Counts every pdf_array_get call in one atomic counter: the wrapper bumps it, then forwards to
 * the real function, and ArrayReads reports the running total.
 */
#include "array_reads.h"

#include <atomic>

#include <mupdf/pdf.h>

namespace {
std::atomic<int64_t> reads{0};
}  // namespace

extern "C" pdf_obj* __real_pdf_array_get(fz_context* ctx, pdf_obj* array, int index);

extern "C" pdf_obj* __wrap_pdf_array_get(fz_context* ctx, pdf_obj* array, int index) {
    // Relaxed order is enough because the count guards no other memory; readers only want the
    // total.
    reads.fetch_add(1, std::memory_order_relaxed);
    return __real_pdf_array_get(ctx, array, index);
}

namespace pdftest {

int64_t ArrayReads() { return reads.load(std::memory_order_relaxed); }

}  // namespace pdftest
