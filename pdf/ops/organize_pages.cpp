/*
 * Opens every source file up front, so a bad file fails before anything is written. It then
 * redraws the requested pages, in record order, into one output through WriteRedrawnPdf, each page
 * turned by its normalised quarter turns.
 */
#include "pdf/ops/organize_pages.h"

#include "pdf/mu/document.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_redraw.h"

bool PdfOrganizePages(const std::wstring& output, const std::vector<std::wstring>& files,
                      const std::vector<PageRecord>& pages) {
    if (pages.empty())
        return false;
    return RunOperation("PdfOrganizePages", false, [&] {
        RefuseInputAsOutput(output, files);
        std::vector<mu::Document> documents;
        documents.reserve(files.size());
        for (const std::wstring& file : files) {
            documents.push_back(mu::OpenDocument(file));
            NarrowPageTreeToRead(documents.back());
        }
        WriteRedrawnPdf(output, files, [&](PageRedrawer& redrawer) {
            for (const PageRecord& record : pages) {
                // at() throws for a fileIndex outside `files`, and RunOperation turns that into
                // false; a negative index converts to a huge size_t and fails the same way.
                const mu::Document& document = documents.at(static_cast<size_t>(record.fileIndex));
                redrawer.WriteTurnedPage(mu::LoadPage(document, record.pageIndex),
                                         NormalizeQuarterTurns(record.quarterTurns));
            }
            // One page is written per record, so the count equals the record list's size.
            return static_cast<int>(pages.size());
        });
        return true;
    });
}
