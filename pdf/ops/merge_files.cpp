/*
 * Concatenates PDFs in two passes. First it opens every input and sums the page counts, so a
 * broken or locked file fails before anything is built and progress knows its total. Then it
 * appends each page, input by input, to a new document through PageAppender and saves the result
 * with SavePdf.
 */
#include "pdf/ops/merge_files.h"

#include <climits>

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_append.h"
#include "pdf/ops/pending_file.h"

namespace {

struct MergeInput {
    mu::Document document;
    mu::PdfDocument pdf;
    int pageCount = 0;
};

}  // namespace

bool PdfMergeFiles(ProgressCallback progress, const std::vector<std::wstring>& inputs,
                   const std::wstring& output) {
    if (inputs.size() < 2)
        return false;
    return RunOperation("PdfMergeFiles", false, [&] {
        RefuseInputAsOutput(output, inputs);
        std::vector<MergeInput> sources;
        sources.reserve(inputs.size());
        int total = 0;
        for (const std::wstring& input : inputs) {
            MergeInput source;
            // Pages are copied, not run: the written file's check walks the pages it runs.
            source.document = mu::OpenDocumentWithoutContentWalk(input);
            source.pdf = mu::PdfView(source.document);
            source.pageCount = mu::CountPages(source.document);
            // Written as a subtraction so the check itself cannot overflow: with total at INT_MAX
            // - 5, an input of 6 pages fails the merge.
            if (source.pageCount > INT_MAX - total)
                return false;
            total += source.pageCount;
            sources.push_back(std::move(source));
        }
        // Inputs that all have zero pages produce no output.
        if (total == 0)
            return false;
        ReportProgress(progress, total, 0);

        // A fresh empty document, because PageAppender throws unless the target's page list starts
        // empty.
        const mu::PdfDocument merged = mu::Own(pdf_create_document);
        PageAppender appender(merged);
        int written = 0;
        for (const MergeInput& source : sources) {
            // One copy per input: what its pages share is copied and checked once.
            SourceCopy copy(merged);
            // Built per input to resolve page indices; when the tree is not plain, it falls back
            // to MuPDF's own lookup.
            const IndexedPageTree index(source.pdf);
            for (int page = 0; page < source.pageCount; ++page) {
                appender.Append(copy, index, page);
                ++written;
                ReportProgress(progress, total, written);
            }
        }

        SavePdf(merged, output, pdf_default_write_options, inputs);
        return true;
    });
}
