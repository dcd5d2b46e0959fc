#include "pdf/mu/document.h"

#include <algorithm>
#include <cmath>

#include "app/text_util.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/encryption_keys.h"
#include "pdf/mu/file_stream.h"
#include "pdf/mu/object_depth.h"
#include "pdf/mu/page_tree.h"
#include "pdf/mu/picture_budget.h"

namespace mu {

namespace {

// Whether an open follows what the pages draw.
enum class Walk { ContentAndPictures, Nothing };

// The document handler is chosen by the name, as fz_open_document chooses it.
Document OpenFile(const std::string& utf8Path) {
    const Stream file = OpenFileStream(utf8Path);
    return Own(fz_open_document_with_stream, utf8Path.c_str(), file.get());
}

// MuPDF repairs a damaged file when it first fails to read one of its objects, and the repaired
// file can hold other objects and another page tree. Every object is read once here, so such a
// repair comes at the opening, before anything is counted, walked or copied, whichever objects
// the operation reads. Objects are only parsed (their streams are not read), and MuPDF keeps
// them: the operations that copy or save read them all anyway.
void ReadEveryObject(pdf_document* pdf) {
    for (int number = 1; number < Call(pdf_xref_len, pdf); ++number) {
        try {
            Call(pdf_cache_object, pdf, number);
        } catch (const Error& error) {
            // An object beyond repair reads as null, as MuPDF reads it wherever it is used.
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
        }
    }
}

Document OpenChecked(const std::string& utf8Path, const char* password, Walk walk) {
    Document document = OpenFile(utf8Path);
    // A password given is tried first: asking whether one is needed tries the empty one, and with
    // AES-256 every try derives a key on purpose slowly.
    const bool given = password != nullptr && *password != '\0';
    if (!(given && Call(fz_authenticate_password, document.get(), password)) &&
        Call(fz_needs_password, document.get()))
        throw Error(FZ_ERROR_GENERIC, "document is encrypted with a password");
    // A picture opened as a document is decoded whole when its page is drawn; a PDF's content
    // is followed as deep as it nests, and decoded as far as it reaches, as soon as a page loads
    // (or is copied, cleaned or checked).
    pdf_document* pdf = Call(pdf_specifics, document.get());
    if (pdf == nullptr) {
        CheckPictureFile(utf8Path);
        return document;
    }
    // Read once the password opened it: an object read before is decrypted with no key, and kept.
    ReadEveryObject(pdf);
    RestoreEncryptionKeys(pdf);
    if (walk != Walk::Nothing)
        CheckDrawnContent(pdf, DrawnPictures::Checked);
    return document;
}

std::string DocumentPath(const std::wstring& path) {
    std::string utf8 = WideToUtf8(path);
    if (utf8.empty())
        throw Error(FZ_ERROR_GENERIC, "empty or unconvertible path");
    return utf8;
}

}  // namespace

Document OpenDocument(const std::string& utf8Path) { return OpenDocument(utf8Path, ""); }

Document OpenDocument(const std::string& utf8Path, const char* password) {
    return OpenChecked(utf8Path, password, Walk::ContentAndPictures);
}

Document OpenDocumentWithoutContentWalk(const std::string& utf8Path, const char* password) {
    return OpenChecked(utf8Path, password, Walk::Nothing);
}

Document OpenDocument(const std::wstring& path) { return OpenDocument(DocumentPath(path)); }

Document OpenDocumentWithoutContentWalk(const std::wstring& path, const char* password) {
    return OpenChecked(DocumentPath(path), password, Walk::Nothing);
}

Document OpenDocument(const std::wstring& path, const char* password) {
    return OpenDocument(DocumentPath(path), password);
}

Document OpenLockedDocument(const std::wstring& path) {
    return OpenFile(DocumentPath(path));
}

PdfDocument PdfView(const Document& document) {
    pdf_document* pdf = Call(pdf_specifics, document.get());
    if (pdf == nullptr)
        throw Error(FZ_ERROR_GENERIC, "not a PDF document");
    return PdfDocument::Keep(pdf);
}

namespace {

// Whether the page tree leads to page `index`; only the tree is walked, the page is not read.
bool PageTreeHolds(pdf_document* pdf, int index) {
    try {
        return Call(pdf_lookup_page_obj, pdf, index) != nullptr;
    } catch (const Error& error) {
        if (error.Code() == FZ_ERROR_MEMORY)
            throw;
        return false;
    }
}

// Throws when the page tree reaches one of its branches a second time: a branch listed twice
// doubles every page below it at each level, so a few KB stand for a billion pages that are all
// one page object. A page object listed twice is no damage (MuPDF's own save with
// de-duplication lists two alike pages as one object twice) and costs no more than its listings.
// Every branch is visited once, so the walk costs no more than the objects the file holds.
void CheckPageTreeBranchesDistinct(pdf_document* pdf) {
    VisitPageTree(
        pdf,
        [](pdf_obj*, bool again) {
            if (again)
                throw Error(FZ_ERROR_GENERIC, "the page tree reaches one branch more than once");
        },
        [](pdf_obj*) {});
}

}  // namespace

int CountPages(const Document& document) {
    const int claimed = Call(fz_count_pages, document.get());
    pdf_document* pdf = Call(pdf_specifics, document.get());
    if (pdf == nullptr || claimed <= 0)
        return claimed;
    CheckPageTreeBranchesDistinct(pdf);
    // The tree's /Count is only a claim: a few KB can claim two billion pages. The pages the tree
    // leads to are counted by bisection on the last one it holds (pages are found from the first
    // on): some thirty walks of the tree at most.
    const int bound = claimed;
    if (PageTreeHolds(pdf, bound - 1))
        return bound;
    int found = 0;          // pages 1..found are held
    int limit = bound - 1;  // page `bound` is not, so neither is the count above this
    while (found < limit) {
        const int middle = found + (limit - found + 1) / 2;
        if (PageTreeHolds(pdf, middle - 1))
            found = middle;
        else
            limit = middle - 1;
    }
    return found;
}

namespace {

// Beyond this many points a float no longer holds every whole point, and MuPDF's integer page
// coordinates overflow well before 2^31 (a height of 2^31 is written back negative).
constexpr float kLargestPageCoordinate = 16777216;  // 2^24

bool CoordinateFits(float value) { return std::isfinite(value) && std::fabs(value) <= kLargestPageCoordinate; }

}  // namespace

void RefuseOversizedPage(fz_page* page) {
    fz_rect given;
    fz_rect shown;
    if (pdf_page* pdfPage = Call(pdf_page_from_fz_page, page)) {
        // The box as shown is the given one turned by the page's transform, as MuPDF bounds a
        // PDF page: one reading of the page's boxes serves both.
        fz_matrix ctm;
        Call(pdf_page_transform, pdfPage, &given, &ctm);
        shown = fz_transform_rect(given, ctm);
    } else {
        shown = given = Call(fz_bound_page, page);
    }
    for (const fz_rect& box : {shown, given})
        for (const float value : {box.x0, box.y0, box.x1, box.y1, box.x1 - box.x0, box.y1 - box.y0})
            if (!CoordinateFits(value))
                throw Error(FZ_ERROR_GENERIC, "page size out of range");
}

Page LoadPage(const Document& document, int index) {
    // The claimed count is enough here: a page past the real ones fails to load by itself, and
    // the full count (a walk of the tree) at every page made drawing a book quadratic.
    if (index < 0 || index >= Call(fz_count_pages, document.get()))
        throw Error(FZ_ERROR_GENERIC, "page number out of range");
    if (pdf_document* pdf = Call(pdf_specifics, document.get()))
        CheckPageLoadDepth(pdf, index);
    // Its content is not read here: the opening walk bounded what it draws, or, for a document
    // opened without it, the caller walks the page before running it (CheckPageDrawnContent).
    Page page = Own(fz_load_page, document.get(), index);
    RefuseOversizedPage(page.get());
    return page;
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
