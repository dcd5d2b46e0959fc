#pragma once
// Move-only owners of MuPDF references. A handle is made only from a call that hands the caller
// a reference (new, open, load, create, keep: mu::Own, Handle::Keep); objects MuPDF lends
// (lookup, get, pdf_specifics, the device of a document writer) stay plain pointers and are
// never dropped. A second reference is taken explicitly with Share().
//
// A handle may be dropped on another thread than the one that made it (contexts share the store),
// but the object itself is used by one thread at a time.

#include <utility>

#include "pdf/mu/error.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace mu {

// keep/drop of each MuPDF object kind; drop is never called with nullptr.
template <typename T>
struct Ref;

#define PZ_MU_REF(type, keepFn, dropFn)                                                  \
    template <>                                                                          \
    struct Ref<type> {                                                                   \
        static type* Keep(fz_context* ctx, type* p) { return keepFn(ctx, p); }           \
        static void Drop(fz_context* ctx, type* p) { dropFn(ctx, p); }                   \
    };

PZ_MU_REF(fz_document, fz_keep_document, fz_drop_document)
PZ_MU_REF(pdf_document, pdf_keep_document, pdf_drop_document)
PZ_MU_REF(fz_page, fz_keep_page, fz_drop_page)
PZ_MU_REF(pdf_obj, pdf_keep_obj, pdf_drop_obj)
PZ_MU_REF(fz_buffer, fz_keep_buffer, fz_drop_buffer)
PZ_MU_REF(fz_pixmap, fz_keep_pixmap, fz_drop_pixmap)
PZ_MU_REF(fz_image, fz_keep_image, fz_drop_image)
PZ_MU_REF(fz_font, fz_keep_font, fz_drop_font)
PZ_MU_REF(fz_colorspace, fz_keep_colorspace, fz_drop_colorspace)
PZ_MU_REF(fz_device, fz_keep_device, fz_drop_device)
PZ_MU_REF(fz_stream, fz_keep_stream, fz_drop_stream)
PZ_MU_REF(pdf_graft_map, pdf_keep_graft_map, pdf_drop_graft_map)
PZ_MU_REF(pdf_processor, pdf_keep_processor, pdf_drop_processor)
#undef PZ_MU_REF

// A pdf_page is an fz_page underneath.
template <>
struct Ref<pdf_page> {
    static pdf_page* Keep(fz_context* ctx, pdf_page* p) {
        fz_keep_page(ctx, &p->super);
        return p;
    }
    static void Drop(fz_context* ctx, pdf_page* p) { fz_drop_page(ctx, &p->super); }
};

// Outputs are single-owner: closing one is an explicit step that may fail,
// dropping one that was not closed discards what it had not written.
template <>
struct Ref<fz_output> {
    static void Drop(fz_context* ctx, fz_output* p) { fz_drop_output(ctx, p); }
};

template <typename T>
class Handle {
public:
    Handle() = default;
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            ptr = std::exchange(other.ptr, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Takes over a reference the caller owns (the result of a new/open/load/keep call).
    static Handle Adopt(T* owned) {
        Handle handle;
        handle.ptr = owned;
        return handle;
    }
    // Takes a new reference to a borrowed object; null stays null.
    static Handle Keep(T* borrowed) {
        return Adopt(borrowed != nullptr ? Ref<T>::Keep(Ctx(), borrowed) : nullptr);
    }
    // A second reference to the same object.
    Handle Share() const { return Keep(ptr); }

    T* get() const { return ptr; }
    // Hands the reference to a caller that takes ownership (a MuPDF call that adopts it).
    T* Release() { return std::exchange(ptr, nullptr); }
    explicit operator bool() const { return ptr != nullptr; }
    void Reset() {
        if (ptr != nullptr)
            Ref<T>::Drop(Ctx(), std::exchange(ptr, nullptr));
    }

private:
    T* ptr = nullptr;
};

using Document = Handle<fz_document>;
using PdfDocument = Handle<pdf_document>;
using Page = Handle<fz_page>;
using PdfPage = Handle<pdf_page>;
using Object = Handle<pdf_obj>;
using Buffer = Handle<fz_buffer>;
using Pixmap = Handle<fz_pixmap>;
using Image = Handle<fz_image>;
using Font = Handle<fz_font>;
using Colorspace = Handle<fz_colorspace>;
using Device = Handle<fz_device>;
using Stream = Handle<fz_stream>;
using GraftMap = Handle<pdf_graft_map>;
using Processor = Handle<pdf_processor>;
using Output = Handle<fz_output>;

// Calls a MuPDF function that hands out a new reference and owns the result:
//   mu::Document doc = mu::Own(fz_open_document, path);
template <typename Fn, typename... Args>
auto Own(Fn fn, Args... args) {
    auto* owned = Call(fn, args...);
    return Handle<std::remove_pointer_t<decltype(owned)>>::Adopt(owned);
}

}  // namespace mu
