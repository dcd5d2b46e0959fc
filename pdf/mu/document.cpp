#include "pdf/mu/document.h"

#include <cmath>

#include "app/text_util.h"

namespace mu {

Document OpenDocument(const std::string& utf8Path) {
    Document document = Own(fz_open_document, utf8Path.c_str());
    if (Call(fz_needs_password, document.get()) &&
        !Call(fz_authenticate_password, document.get(), ""))
        throw Error(FZ_ERROR_GENERIC, "document is encrypted with a password");
    return document;
}

namespace {

std::string DocumentPath(const std::wstring& path) {
    std::string utf8 = WideToUtf8(path);
    if (utf8.empty())
        throw Error(FZ_ERROR_GENERIC, "empty or unconvertible path");
    return utf8;
}

}  // namespace

Document OpenDocument(const std::wstring& path) { return OpenDocument(DocumentPath(path)); }

Document OpenLockedDocument(const std::wstring& path) {
    return Own(fz_open_document, DocumentPath(path).c_str());
}

PdfDocument PdfView(const Document& document) {
    pdf_document* pdf = Call(pdf_specifics, document.get());
    if (pdf == nullptr)
        throw Error(FZ_ERROR_GENERIC, "not a PDF document");
    return PdfDocument::Keep(pdf);
}

int CountPages(const Document& document) { return Call(fz_count_pages, document.get()); }

Page LoadPage(const Document& document, int index) {
    if (index < 0 || index >= CountPages(document))
        throw Error(FZ_ERROR_GENERIC, "page number out of range");
    return Own(fz_load_page, document.get(), index);
}

fz_rect BoundPage(const Page& page) { return Call(fz_bound_page, page.get()); }

fz_rect BoundDrawablePage(const Page& page) {
    const fz_rect box = BoundPage(page);
    const float width = box.x1 - box.x0;
    const float height = box.y1 - box.y0;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        throw Error(FZ_ERROR_GENERIC, "page has no area");
    return box;
}

}  // namespace mu
