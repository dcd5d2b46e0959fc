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
    std::wstring failedImage;
    const bool written = RunOperation("ImagesToPdf", false, [&] {
        RefuseInputAsOutput(output, images);
        WriteRedrawnPdf(output, [&](const mu::DocumentWriter& writer) {
            for (const std::wstring& image : images) {
                try {
                    const mu::Document document = mu::OpenDocument(image);
                    if (mu::CountPages(document) == 0)
                        throw mu::Error(FZ_ERROR_GENERIC, "image without pages");
                    mu::Call(fz_write_document, writer.get(), document.get());
                } catch (const std::exception& error) {
                    // The log line names the picture as well as the reason.
                    failedImage = image;
                    throw std::runtime_error(WideToUtf8(image) + ": " + error.what());
                }
            }
        });
        return true;
    });
    if (!written && unreadable != nullptr)
        *unreadable = failedImage;
    return written;
}
