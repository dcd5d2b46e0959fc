#include "pdf/ops/locked_page_count.h"

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"

int PdfGetLockedPageCount(const std::wstring& path) {
    return RunOperation("PdfGetLockedPageCount", -1, [&] {
        const mu::Document document = mu::OpenLockedDocument(path);
        if (mu::Call(pdf_specifics, document.get()) == nullptr)
            return -1;
        // Needing a password means the empty one failed: open to anyone otherwise.
        if (!mu::Call(fz_needs_password, document.get()))
            return -1;
        // The page tree is plain objects unless it sits in an encrypted object stream.
        return RunOperation("PdfGetLockedPageCount pages", 0, [&] { return mu::CountPages(document); });
    });
}
