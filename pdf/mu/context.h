#pragma once
// MuPDF contexts: one base context with a lock set, cloned once per thread that touches MuPDF.
// Every handle and call of pdf/mu uses the calling thread's clone, so documents may be opened
// on the UI thread and on the worker at the same time (never one document on two threads).

extern "C" {
#include <mupdf/fitz.h>
}

namespace mu {

// This thread's context, created on first use and dropped when the thread ends.
// Throws mu::Error when MuPDF cannot create it (out of memory).
fz_context* Ctx();

}  // namespace mu
