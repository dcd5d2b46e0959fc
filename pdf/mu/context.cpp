#include "pdf/mu/context.h"

#include <array>
#include <mutex>

#include <spdlog/spdlog.h>

#include "app/logger.h"
#include "pdf/mu/error.h"
#include "pdf/mu/memory_ceiling.h"

namespace mu {
namespace {

// MuPDF's lock callbacks: plain mutexes, one per lock number.
std::array<std::mutex, FZ_LOCK_MAX> lockSet;

void LockMuPdf(void*, int lock) { lockSet.at(static_cast<size_t>(lock)).lock(); }
void UnlockMuPdf(void*, int lock) { lockSet.at(static_cast<size_t>(lock)).unlock(); }

const fz_locks_context kLocks = {nullptr, LockMuPdf, UnlockMuPdf};

// Damaged files make MuPDF talk a lot; the caller gets the error that matters as an exception,
// so warnings and error echoes only go to the debug log instead of standard error.
// The messages quote names and paths from the file as they stand.
void QuietWarning(void*, const char* message) { spdlog::debug("mupdf warning: {}", EscapeForLog(message)); }
void QuietError(void*, const char* message) { spdlog::debug("mupdf error: {}", EscapeForLog(message)); }

void InstallQuietSinks(fz_context* ctx) {
    fz_set_warning_callback(ctx, QuietWarning, nullptr);
    fz_set_error_callback(ctx, QuietError, nullptr);
}

// MuPDF 1.21 fills its cache of the 14 standard fonts without a lock: two threads that need a
// font first at the same time (page loading makes form-field appearances with them) both make
// it and one copy is lost. Filled once here, before any clone exists, the cache is only read.
void FillStandardFontCache(fz_context* ctx) {
    static const char* const kNames[] = {
        "Courier",     "Courier-Oblique",  "Courier-Bold",      "Courier-BoldOblique",
        "Helvetica",   "Helvetica-Oblique", "Helvetica-Bold",   "Helvetica-BoldOblique",
        "Times-Roman", "Times-Italic",     "Times-Bold",        "Times-BoldItalic",
        "Symbol",      "ZapfDingbats"};
    for (const char* name : kNames) {
        // Nothing made inside the try outlives it: a value kept across the jump is undefined.
        fz_try(ctx) { fz_drop_font(ctx, fz_new_base14_font(ctx, name)); }
        fz_catch(ctx) {}  // made on demand later
    }
}

// Never dropped: clones of threads that outlive static destruction still lean on it.
fz_context* BaseContext() {
    static fz_context* base = [] {
        fz_context* ctx = fz_new_context(CeilingAllocator(), &kLocks, FZ_STORE_DEFAULT);
        if (ctx == nullptr)
            return ctx;
        InstallQuietSinks(ctx);
        fz_try(ctx) { fz_register_document_handlers(ctx); }
        fz_catch(ctx) {
            fz_drop_context(ctx);
            ctx = nullptr;
        }
        if (ctx != nullptr)
            FillStandardFontCache(ctx);
        return ctx;
    }();
    return base;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ~ThreadContext() { fz_drop_context(ctx); }
};

thread_local ThreadContext threadContext;
thread_local fz_context* isolatedContext = nullptr;

}  // namespace

fz_context* Ctx() {
    if (isolatedContext != nullptr)
        return isolatedContext;
    if (threadContext.ctx != nullptr)
        return threadContext.ctx;
    fz_context* base = BaseContext();
    if (base == nullptr)
        throw Error(FZ_ERROR_MEMORY, "cannot create the MuPDF context");
    fz_context* clone = fz_clone_context(base);
    if (clone == nullptr)
        throw Error(FZ_ERROR_MEMORY, "cannot clone the MuPDF context");
    InstallQuietSinks(clone);
    threadContext.ctx = clone;
    return clone;
}

IsolatedContext::IsolatedContext(size_t storeBytes) {
    own = fz_new_context(CeilingAllocator(), nullptr, storeBytes);
    if (own == nullptr)
        throw Error(FZ_ERROR_MEMORY, "cannot create a MuPDF context");
    InstallQuietSinks(own);
    bool registered = true;
    fz_try(own) { fz_register_document_handlers(own); }
    fz_catch(own) { registered = false; }
    if (!registered) {
        fz_drop_context(own);
        throw Error(FZ_ERROR_MEMORY, "cannot register MuPDF's document handlers");
    }
    previous = isolatedContext;
    isolatedContext = own;
}

IsolatedContext::~IsolatedContext() {
    isolatedContext = previous;
    fz_drop_context(own);
}

}  // namespace mu
