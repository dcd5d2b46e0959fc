#include "pdf/ops/images_to_pdf.h"

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_redraw.h"

bool ImagesToPdf(const std::vector<std::wstring>& images, const std::wstring& output) {
    if (images.empty())
        return false;
    return RunOperation("ImagesToPdf", false, [&] {
        RefuseInputAsOutput(output, images);
        WriteRedrawnPdf(output, images, [&](const mu::DocumentWriter& writer) {
            for (const std::wstring& image : images) {
                const mu::Document document = mu::OpenDocument(image);
                const int count = mu::CountPages(document);
                if (count == 0)
                    throw mu::Error(FZ_ERROR_GENERIC, "image without pages");
                // Page by page rather than fz_write_document, which leaves a page that fails to
                // draw open in the writer.
                for (int index = 0; index < count; ++index) {
                    const mu::Page page = mu::LoadPage(document, index);
                    WritePage(writer, page, mu::BoundPage(page), fz_identity);
                }
            }
        });
        return true;
    });
}
