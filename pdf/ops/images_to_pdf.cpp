/*
 * Builds one PDF from a list of image files by opening each image as a document and redrawing its
 * pages, in list order, through the PageRedrawer that WriteRedrawnPdf supplies. The whole job runs
 * inside RunOperation, so any thrown error becomes a false result. The image that threw is kept in
 * a local and copied to the caller's out-parameter only after the operation has failed.
 */
#include "pdf/ops/images_to_pdf.h"

#include <stdexcept>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_redraw.h"

bool ImagesToPdf(const std::vector<std::wstring>& images, const std::wstring& output, std::wstring* unreadable) {
    if (unreadable != nullptr)
        unreadable->clear();
    if (images.empty())
        return false;
    // Set inside the page loop when an image throws, and read only after RunOperation returns, so
    // it outlives the exception that ends the operation.
    std::wstring failedImage;
    const bool written = RunOperation("ImagesToPdf", false, [&] {
        RefuseInputAsOutput(output, images);
        WriteRedrawnPdf(output, images, [&](PageRedrawer& redrawer) {
            int written = 0;
            for (const std::wstring& image : images) {
                try {
                    const mu::Document document = mu::OpenDocument(image);
                    const int pages = mu::CountPages(document);
                    // A document with zero pages would add nothing yet count as success, so it is
                    // turned into a failure that names the image.
                    if (pages == 0)
                        throw mu::Error(FZ_ERROR_GENERIC, "image without pages");
                    // Page by page rather than fz_write_document, which leaves a page that fails
                    // to draw open in the writer.
                    for (int index = 0; index < pages; ++index) {
                        const mu::Page page = mu::LoadPage(document, index);
                        redrawer.WritePage(page, mu::BoundPage(page), fz_identity);
                    }
                    written += pages;
                } catch (const std::exception& error) {
                    // The log line names the picture as well as the reason.
                    failedImage = image;
                    // One unreadable image fails the whole output, and this message becomes the
                    // operation's log line.
                    throw std::runtime_error(WideToUtf8(image) + ": " + error.what());
                }
            }
            // The pages written over all images: one of 1 page and one of 3 give 4.
            return written;
        });
        return true;
    });
    // failedImage stays empty when the failure came from elsewhere, such as output equal to an
    // input or a failed write, so `unreadable` stays cleared.
    if (!written && unreadable != nullptr)
        *unreadable = failedImage;
    return written;
}
