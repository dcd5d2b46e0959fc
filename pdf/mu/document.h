#pragma once
// Opening documents and reading their pages. Everything here throws mu::Error on failure.

#include <string>

#include "pdf/mu/handles.h"

namespace mu {

// Opens any document MuPDF reads (PDF or image) from a UTF-8 path. A document that needs a
// password other than the empty one is refused: without it every page would come out blank. A
// picture over the picture budget is refused with mu::PictureTooLarge (pdf/mu/picture_budget.h),
// and so is a PDF whose content nests deeper than MuPDF can safely follow, decodes past the
// content budgets, or draws an image whose decoders would take more than the picture budget
// (content_nesting.h).
Document OpenDocument(const std::string& utf8Path);
Document OpenDocument(const std::wstring& path);
// The same with `password` (UTF-8), which must open the document when it needs one.
Document OpenDocument(const std::string& utf8Path, const char* password);
Document OpenDocument(const std::wstring& path, const char* password);
// As OpenDocument(utf8Path, password) without following the pages' content: for a caller whose
// calls into MuPDF run no page's content, or that walks each page it runs first
// (CheckPageDrawnContent), since the walk decodes every page's content.
Document OpenDocumentWithoutContentWalk(const std::string& utf8Path, const char* password);
Document OpenDocumentWithoutContentWalk(const std::wstring& path, const char* password = "");
// Opens a document as it is, password or not: for the callers that check the password
// themselves (fz_needs_password / fz_authenticate_password) before reading a page.
Document OpenLockedDocument(const std::wstring& path);

// The PDF underneath an open document; throws when it is not a PDF.
PdfDocument PdfView(const Document& document);

// The pages that can be loaded: a PDF page tree that claims more pages than it leads to is
// counted by what it holds. A tree that reaches one of its branches more than once is damaged:
// throws.
int CountPages(const Document& document);
// Page `index` (0-based); throws for an index outside the document and for a page whose box goes
// past 2^24 points (its size or a corner). What the page draws is bounded by the opening's walk
// (OpenDocument); a caller that opened the document without it walks the page before running it
// (CheckPageDrawnContent).
Page LoadPage(const Document& document, int index);
// Throws for a page whose box, as the file gives it or as it shows, goes past 2^24 points (its
// size or a corner) or is no number: MuPDF's integer page coordinates overflow with it.
void RefuseOversizedPage(fz_page* page);
// The page's box in points with its displayed orientation (MuPDF puts its top-left at 0,0).
fz_rect BoundPage(const Page& page);
// As BoundPage, and throws for a page without area: nothing sensible can be drawn of it and
// sizes derived from it would divide by zero.
fz_rect BoundDrawablePage(const Page& page);

}  // namespace mu
