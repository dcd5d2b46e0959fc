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
        streams.push_back(contents);
    }
    return streams;
}

}  // namespace

void ThrowPageContentOverBudget() {
    throw Error(FZ_ERROR_GENERIC, "page content decodes to more than its budget: damaged page");
}

void ThrowDocumentContentOverBudget() {
    throw Error(FZ_ERROR_GENERIC, "document content decodes to more than its budget: damaged document");
}

Buffer LoadContentWithin(pdf_obj* stream, size_t& budget) {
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
