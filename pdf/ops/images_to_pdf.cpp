#include "pdf/ops/images_to_pdf.h"

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_redraw.h"

bool ImagesToPdf(const std::vector<std::wstring>& images, const std::wstring& output) {
    if (images.empty())
        return false;
    return RunOperation("ImagesToPdf", false, [&] {
        RefuseInputAsOutput(output, images);
        WriteRedrawnPdf(output, [&](const mu::DocumentWriter& writer) {
            int written = 0;
            for (const std::wstring& image : images) {
                const mu::Document document = mu::OpenDocument(image);
                const int pages = mu::CountPages(document);
                if (pages == 0)
                    throw mu::Error(FZ_ERROR_GENERIC, "image without pages");
                mu::Call(fz_write_document, writer.get(), document.get());
                written += pages;
            }
            return written;
        });
        return true;
    });
}
