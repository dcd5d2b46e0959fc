/*
 * Limits how many decoded bytes a page's content may yield. LoadContentWithin and CheckPageContent
 * read streams through ReadWithin, which takes each chunk from a budget passed by reference. That
 * budget is shared by all streams of one page, so their sum is what is bounded. PageContentWithin
 * wraps MuPDF's content stream in a Within stream that ends early rather than throwing. It records
 * the overrun so that ThrowIfOverBudget can raise it once reading is done.
 */
#include "pdf/mu/content_budget.h"

#include <array>
#include <vector>

namespace mu {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// Reads `stream` decoded, a chunk at a time, handing each chunk to `take` after taking its
// length from `budget`.
template <typename Take>
void ReadWithin(pdf_obj* stream, size_t& budget, Take&& take) {
    const Stream in = Own(pdf_open_stream, stream);
    std::array<unsigned char, kChunkBytes> chunk;
    for (;;) {
        const size_t length = Call(fz_read, in.get(), chunk.data(), chunk.size());
        if (length == 0)
            return;
        // The check comes before take, so at most the budget plus one chunk is decoded. For
        // example, with 100 bytes left, a 64 KiB chunk throws.
        if (length > budget)
            ThrowPageContentOverBudget();
        budget -= length;
        take(chunk.data(), length);
    }
}

std::vector<pdf_obj*> ContentStreams(pdf_obj* page) {
    pdf_obj* contents = Call(pdf_dict_get, page, PDF_NAME(Contents));
    std::vector<pdf_obj*> streams;
    if (Call(pdf_is_array, contents)) {
        const int count = Call(pdf_array_len, contents);
        for (int i = 0; i < count; ++i)
            streams.push_back(Call(pdf_array_get, contents, i));
    } else {
        // A missing /Contents is pushed as null here too; CheckPageContent tests each entry with
        // pdf_is_stream.
        streams.push_back(contents);
    }
    return streams;
}

// A stream that passes on what `inner` decodes while the budget lasts. MuPDF takes an error
// thrown while a stream reads for its end, so the end past the budget is told by `over`.
struct Within {
    fz_stream* inner;
    size_t left;
    bool over;
    unsigned char chunk[kChunkBytes];
};

// This refills from the inner stream one chunk at a time and returns the first byte, as
// fz_stream's next callback must. Once over is set, every call returns EOF without reading.
int NextWithin(fz_context* ctx, fz_stream* stream, size_t) {
    auto* within = static_cast<Within*>(stream->state);
    if (within->over)
        return EOF;
    const size_t length = fz_read(ctx, within->inner, within->chunk, sizeof within->chunk);
    if (length == 0)
        return EOF;
    // The overrunning chunk is never passed on, so the reader sees the content end after the last
    // chunk that fit.
    if (length > within->left) {
        within->over = true;
        return EOF;
    }
    within->left -= length;
    stream->rp = within->chunk;
    stream->wp = within->chunk + length;
    stream->pos += static_cast<int64_t>(length);
    return *stream->rp++;
}

void DropWithin(fz_context* ctx, void* state) {
    auto* within = static_cast<Within*>(state);
    fz_drop_stream(ctx, within->inner);
    fz_free(ctx, within);
}

// Takes a reference to `inner`; fz_new_stream drops the state itself when it fails.
fz_stream* NewStreamWithin(fz_context* ctx, fz_stream* inner, size_t budget) {
    // fz_calloc zeroes the state, so over starts out false.
    auto* within = static_cast<Within*>(fz_calloc(ctx, 1, sizeof(Within)));
    // The wrapper holds its own reference to inner, dropped in DropWithin, so the constructor's
    // local `inner` can be released when it leaves scope.
    within->inner = fz_keep_stream(ctx, inner);
    within->left = budget;
    return fz_new_stream(ctx, within, NextWithin, DropWithin);
}

}  // namespace

PageContentWithin::PageContentWithin(pdf_document* document, pdf_obj* contents) {
    const Stream inner = Own(pdf_open_contents_stream, document, contents);
    stream = Own(NewStreamWithin, inner.get(), kPageContentBudget);
}

void PageContentWithin::ThrowIfOverBudget() const {
    // The flag is set only when reading reaches the overrun, so this throws only after the stream
    // has been read that far.
    if (static_cast<const Within*>(stream.get()->state)->over)
        ThrowPageContentOverBudget();
}

void ThrowPageContentOverBudget() {
    throw Error(FZ_ERROR_GENERIC, "page content decodes to more than its budget: damaged page");
}

void ThrowDocumentContentOverBudget() {
    throw Error(FZ_ERROR_GENERIC, "document content decodes to more than its budget: damaged document");
}

Buffer LoadContentWithin(pdf_obj* stream, size_t& budget) {
    // The buffer starts at 4096 bytes and fz_append_data grows it as chunks arrive.
    Buffer data = Own(fz_new_buffer, size_t{4096});
    ReadWithin(stream, budget, [&](const unsigned char* bytes, size_t length) {
        Call(fz_append_data, data.get(), static_cast<const void*>(bytes), length);
    });
    return data;
}

void CheckPageContent(pdf_obj* page) {
    size_t budget = kPageContentBudget;
    for (pdf_obj* stream : ContentStreams(page))
        if (Call(pdf_is_stream, stream))
            ReadWithin(stream, budget, [](const unsigned char*, size_t) {});
}

void CheckPageContent(const Page& page) {
    pdf_page* pdfPage = Call(pdf_page_from_fz_page, page.get());
    if (pdfPage != nullptr)
        CheckPageContent(pdfPage->obj);
}

}  // namespace mu
