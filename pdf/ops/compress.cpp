#include "pdf/ops/compress.h"

#include <cstdint>
#include <unordered_set>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"
#include "pdf/ops/alike_objects.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_cleaning.h"
#include "pdf/ops/pending_file.h"

namespace {

// The compressed copy is opened again: objects that read alike once the pages' content is
// cleaned (the same picture, font or form written for two pages) are merged, which the save
// leaves out (MuPDF 1.21 compares every object with every other one there), and a tree that
// names one page twice gets a page of its own at each place. Written once more only when that
// changed something; nothing else is rewritten, and an encryption kept is kept as it is.
mu::Buffer WithAlikeObjectsMerged(mu::Buffer compressed) {
    const mu::Stream stream = mu::Own(fz_open_buffer, compressed.get());
    const mu::PdfDocument copy = mu::Own(pdf_open_document_with_stream, stream.get());
    if (mu::Call(pdf_needs_password, copy.get()) && !mu::Call(pdf_authenticate_password, copy.get(), ""))
        throw mu::Error(FZ_ERROR_GENERIC, "the compressed copy does not open");
    // An encryption is kept by the number of its dictionary, which renumbering would lose (see
    // PdfDocTools::PrepareSave): such a copy keeps its objects as they are.
    const bool encrypted = copy.get()->crypt != nullptr;
    const int merged = encrypted ? 0 : MergeAlikeObjects(copy.get());
    const bool rebuilt = MakePageTreeHonest(copy);
    if (merged == 0 && !rebuilt)
        return compressed;
    mu::Buffer rewritten = mu::Own(fz_new_buffer, compressed.get()->len);
    const mu::Output memory = mu::Own(fz_new_output_with_buffer, rewritten.get());
    // Kept as they are: the encryption and every stream; the objects merged away leave no gap.
    pdf_write_options options = pdf_default_write_options;
    if (merged > 0)
        options.do_garbage = 2;
    mu::CheckSaveDepth(copy.get(), options);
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
        // MuPDF's save finds every page by its number to clean it, as the check below does: the
        // tree is narrowed for that, and written so (a tree of nodes of a few dozen kids).
        if (WalkPageTree(pdf.get()).honest)
            NarrowPageTree(pdf.get());
        // Every page's content is cleaned: a page whose content decodes past its budget is
        // refused before that. A content that pages share is read once.
        std::unordered_set<pdf_obj*> checked;
        for (int index = 0; index < count; ++index) {
            pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf.get(), index);
            pdf_obj* contents =
                mu::Call(pdf_resolve_indirect_chain, mu::Call(pdf_dict_get, page, PDF_NAME(Contents)));
            if (contents == nullptr || checked.insert(contents).second)
                mu::CheckPageContent(page);
        }
        // Taken before the save: cleaning and collecting garbage rewrite the document in memory.
        const WrittenPdfExpectation expected = ExpectSamePages(pdf);
        // Compressed in memory first: when that gains nothing, the output is the input's own bytes.
        mu::Buffer compressed = mu::Own(fz_new_buffer, static_cast<size_t>(64 * 1024));
        {
            const mu::Output memory = mu::Own(fz_new_output_with_buffer, compressed.get());
            // The layer's save options keep an owner's encryption (without them the protection
            // would go). Its cleaning is done here instead, each content once.
            PdfDocTools tools(pdf);
            pdf_write_options options = tools.PrepareSave("", "");
            options.do_clean = 0;
            options.do_sanitize = 0;
            CleanPageContents(pdf.get());
            mu::CheckSaveDepth(pdf.get(), options);
            mu::Call(pdf_write_document, pdf.get(), memory.get(), &options);
            mu::Call(fz_close_output, memory.get());
        }
        compressed = WithAlikeObjectsMerged(std::move(compressed));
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
