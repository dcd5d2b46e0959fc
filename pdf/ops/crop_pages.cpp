/*
 * Crops every page of a PDF by redrawing each page into a new file. Each page's drawable bounds
 * clip the one requested rectangle, and the page is written with that box and a shift to it. Pages
 * are counted before the write, and the callback writes them in index order.
 */
#include "pdf/ops/crop_pages.h"

#include <algorithm>

#include "pdf/mu/document.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_redraw.h"

namespace {

// Intersects the requested rectangle with the page bounds, for example 0,0,1000,1000 on a 612 by
// 792 page gives 0,0,612,792.
fz_rect ClipToPage(const CropRect& rect, fz_rect bounds) {
    const fz_rect box = {std::max(static_cast<float>(rect.x0), bounds.x0),
                         std::max(static_cast<float>(rect.y0), bounds.y0),
                         std::min(static_cast<float>(rect.x1), bounds.x1),
                         std::min(static_cast<float>(rect.y1), bounds.y1)};
    // A rectangle that misses this page throws, so the whole operation fails rather than skipping
    // the page.
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        throw mu::Error(FZ_ERROR_GENERIC, "crop rectangle does not overlap the page");
    return box;
}

}  // namespace

bool PdfCropPages(const std::wstring& input, const std::wstring& output, const CropRect* rect) {
    // Checked before any file is opened, and equal edges count as empty.
    if (rect == nullptr || rect->x1 <= rect->x0 || rect->y1 <= rect->y0)
        return false;
    return RunOperation("PdfCropPages", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document document = mu::OpenDocument(input);
        const int count = mu::CountPages(document);
        if (count == 0)
            return false;
        NarrowPageTreeToRead(document);
        WriteRedrawnPdf(output, {input}, [&](PageRedrawer& redrawer) {
            for (int index = 0; index < count; ++index) {
                const mu::Page page = mu::LoadPage(document, index);
                const fz_rect box = ClipToPage(*rect, mu::BoundDrawablePage(page));
                // The new page keeps the box as the new MediaBox and draws relative to its
                // left and bottom edges, so the content moves right by x0 and up by y0.
                redrawer.WritePage(page, box, fz_translate(box.x0, -box.y0));
            }
            return count;
        });
        return true;
    });
}
