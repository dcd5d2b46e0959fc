#pragma once
// A bound on the decoded content of one page, and of a whole document. A few KB of PDF can name
// one large stream thousands of times in a page's /Contents, in the forms a page draws or on
// every page, or hold a stream that inflates a thousandfold; past the budget the page (or the
// document) is damaged, and whatever reads it fails instead of decoding gigabytes.

#include <cstddef>

#include "pdf/mu/handles.h"

namespace mu {

// What the content streams of one page may decode to, all together: its own, and everything it
// draws (forms, patterns, Type3 glyphs, soft masks, annotation appearances) at each use.
constexpr size_t kPageContentBudget = size_t{256} << 20;
// What the pages of one document may decode to, all together, a stream drawn by many pages
// counted on each. Every operation reads a page's content at least once, so this bounds the work
// of one operation; eight pages at their full budget, far above what the largest real documents
// draw (a thousand-page book of text decodes to a few tens of MB).
constexpr size_t kDocumentContentBudget = size_t{2} << 30;

// Throws the error of a page whose content decodes past kPageContentBudget.
[[noreturn]] void ThrowPageContentOverBudget();
// Throws the error of a document whose pages' content decodes past kDocumentContentBudget.
[[noreturn]] void ThrowDocumentContentOverBudget();

// The decoded data of content stream `stream`, taken from `budget` (what is left of the page's).
// Throws mu::Error when the data goes past it, having read no more than the budget and a chunk.
Buffer LoadContentWithin(pdf_obj* stream, size_t& budget);

// A page's content (its /Contents: a stream, or an array of streams read as one) opened as MuPDF
// opens it to run the page, with what it decodes taken from kPageContentBudget: for a caller
// that reads the content for a purpose of its own, so that it is decoded once. Past the budget
// the stream ends, having read no more than the budget and a chunk; ThrowIfOverBudget then
// throws what CheckPageContent would have.
class PageContentWithin {
public:
    PageContentWithin(pdf_document* document, pdf_obj* contents);
    const Stream& Get() const { return stream; }
    void ThrowIfOverBudget() const;

private:
    Stream stream;
};

// Throws mu::Error when the content streams of the page dictionary `page` decode to more than
// kPageContentBudget. The data is read a chunk at a time and let go.
void CheckPageContent(pdf_obj* page);
// The same for a loaded page; nothing for a page that is not a PDF page.
void CheckPageContent(const Page& page);

}  // namespace mu
