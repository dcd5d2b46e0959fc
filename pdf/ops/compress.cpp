#include "pdf/ops/compress.h"

#include <cstdint>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

// MuPDF 1.21 merges page objects that read the same (blank pages of one size, pages that draw
// one shared content) when it removes duplicates: the tree then names one page several times.
// Such a copy is opened again and written once more with a tree of its own pages, nothing else
// renumbered or rewritten.
mu::Buffer WithOwnPages(mu::Buffer compressed) {
    const mu::Stream stream = mu::Own(fz_open_buffer, compressed.get());
    const mu::PdfDocument copy = mu::Own(pdf_open_document_with_stream, stream.get());
    if (mu::Call(pdf_needs_password, copy.get()) && !mu::Call(pdf_authenticate_password, copy.get(), ""))
        throw mu::Error(FZ_ERROR_GENERIC, "the compressed copy does not open");
    if (!MakePageTreeHonest(copy))
        return compressed;
    mu::Buffer rewritten = mu::Own(fz_new_buffer, compressed.get()->len);
    const mu::Output memory = mu::Own(fz_new_output_with_buffer, rewritten.get());
    // Kept as it is: the encryption, every stream, every object number.
    pdf_write_options options = pdf_default_write_options;
    mu::Call(pdf_write_document, copy.get(), memory.get(), &options);
    mu::Call(fz_close_output, memory.get());
    return rewritten;
}

}  // namespace

bool PdfCompress(const std::wstring& input, const std::wstring& output) {
    return RunOperation("PdfCompress", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document document = mu::OpenDocument(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        const int count = mu::CountPages(document);
        if (count == 0)
            return false;
        // A tree that claims other pages than it holds is not copied as it is, even when the
        // rewrite gains nothing.
        const bool rebuilt = MakePageTreeHonest(pdf);
        // The save cleans every page's content: a page whose content decodes past its budget is
        // refused before that.
        for (int index = 0; index < count; ++index)
            mu::CheckPageContent(mu::Call(pdf_lookup_page_obj, pdf.get(), index));
        // Taken before the save: cleaning and collecting garbage rewrite the document in memory.
        const WrittenPdfExpectation expected = ExpectSamePages(pdf);
        // Compressed in memory first: when that gains nothing, the output is the input's own bytes.
        mu::Buffer compressed = mu::Own(fz_new_buffer, static_cast<size_t>(64 * 1024));
        {
            const mu::Output memory = mu::Own(fz_new_output_with_buffer, compressed.get());
            // The layer's save keeps an owner's encryption (without it the protection would go).
            PdfDocTools tools(pdf);
            tools.Save(memory.get(), "", "");
            mu::Call(fz_close_output, memory.get());
        }
        compressed = WithOwnPages(std::move(compressed));
        std::string source;
        if (!ReadFileBytes(input, source, SIZE_MAX))
            return false;
        PendingFile file(output, {input});
        if (rebuilt || compressed.get()->len < source.size())
            mu::Call(fz_write_buffer, file.Output(), compressed.get());
        else
            mu::Call(fz_write_data, file.Output(), static_cast<const void*>(source.data()), source.size());
        CheckWrittenPdf(file, expected);
        file.Commit();
        return true;
    });
}
