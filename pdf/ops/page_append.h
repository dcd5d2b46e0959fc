#pragma once
// Copying pages from one PDF onto the end of another at constant cost per page.
//
// MuPDF's own graft call finds both the source page and the insertion point by walking the page
// tree, so copying n pages costs n² steps. Here each source's page tree is walked once and new
// pages are appended to the target's root page list directly. Everything here throws mu::Error.

#include <vector>

#include "pdf/mu/handles.h"
#include "pdf/mu/object_depth.h"

// The page objects of a document in page order, found in one walk of its page tree. A tree
// MuPDF reads differently (damaged, cyclic, deeper than any real one) is not indexed: lookups
// then go through MuPDF as before. Borrows the document, which must outlive it unchanged.
class IndexedPageTree {
public:
    explicit IndexedPageTree(const mu::PdfDocument& document);
    // Page `index` (0-based), borrowed; throws for an index outside the document.
    pdf_obj* Page(int index) const;

private:
    pdf_document* document;
    std::vector<pdf_obj*> pages;  // empty when the tree was not indexed
};

// What copying the pages of one source into a target keeps: one graft map, so that what the
// pages share is copied once, and what the copies reached, so that it is checked once.
struct SourceCopy {
    explicit SourceCopy(const mu::PdfDocument& target);
    mu::GraftMap map;
    mu::GraftDepthCheck depth;
};

// Appends copies of source pages to a document made by pdf_create_document (its page tree is
// the root's flat /Kids list). Objects the copied pages share through one `map` are copied
// once. Page dictionaries come out as MuPDF's graft makes them: the same keys, inherited
// attributes resolved onto the page.
class PageAppender {
public:
    explicit PageAppender(const mu::PdfDocument& target);
    // Copies page `index` (0-based) of `source` through `copy` (made for the target, used for
    // this source alone) to the end of the target.
    void Append(SourceCopy& copy, const IndexedPageTree& source, int index);

private:
    pdf_document* target;
    pdf_obj* pages;  // borrowed: the target's root /Pages
    pdf_obj* kids;   // borrowed: its /Kids
    int count = 0;
};
