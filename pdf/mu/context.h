#pragma once
// MuPDF contexts: one base context with a lock set, cloned once per thread that touches MuPDF.
// Every handle and call of pdf/mu uses the calling thread's clone, so documents may be opened
// on the UI thread and on the worker at the same time (never one document on two threads).

extern "C" {
#include <mupdf/fitz.h>
}

namespace mu {

// This thread's context, created on first use and dropped when the thread ends; while an
// IsolatedContext lives on this thread, that one.
// Throws mu::Error when MuPDF cannot create it (out of memory).
fz_context* Ctx();

// Gives the calling thread, for its lifetime, a context of its own that shares nothing with any
// other thread: no store, glyph cache or lock in common, so threads drawing at once never wait
// for each other. Everything made while it lives must be dropped before it ends, on this
// thread. Throws mu::Error when MuPDF cannot create it.
class IsolatedContext {
public:
    explicit IsolatedContext(size_t storeBytes);
    ~IsolatedContext();
    IsolatedContext(const IsolatedContext&) = delete;
    IsolatedContext& operator=(const IsolatedContext&) = delete;

private:
    fz_context* own = nullptr;
    fz_context* previous = nullptr;
};

}  // namespace mu
