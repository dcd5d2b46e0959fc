/*
 * Turns every page by redrawing: inside RunOperation, the input is refused as output, opened, its
 * page tree narrowed for reading, and each page handed in order to WriteRedrawnPdf turned by the
 * normalized count.
 */
#include "pdf/ops/rotate_pages.h"

#include "pdf/mu/document.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_redraw.h"

bool PdfRotatePages(const std::wstring& input, const std::wstring& output, int quarterTurns) {
    return RunOperation("PdfRotatePages", false, [&] {
        RefuseInputAsOutput(output, {input});
        const int turns = NormalizeQuarterTurns(quarterTurns);
        const mu::Document document = mu::OpenDocument(input);
        const int count = mu::CountPages(document);
        // No pages: false before any writing, so `output` stays as it was.
        if (count == 0)
            return false;
        NarrowPageTreeToRead(document);
        WriteRedrawnPdf(output, {input}, [&](PageRedrawer& redrawer) {
            for (int index = 0; index < count; ++index)
                redrawer.WriteTurnedPage(mu::LoadPage(document, index), turns);
            return count;
        });
        return true;
    });
}
