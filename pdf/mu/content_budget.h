#pragma once
// A bound on the decoded content of one page. A few KB of PDF can name one large stream thousands
// of times in a page's /Contents, or hold a stream that inflates a thousandfold; past the budget
// the page is damaged, and whatever reads it fails instead of decoding gigabytes.

#include <cstddef>

#include "pdf/mu/handles.h"

namespace mu {

// What the content streams of one page may decode to, all together.
constexpr size_t kPageContentBudget = size_t{256} << 20;

// The decoded data of content stream `stream`, taken from `budget` (what is left of the page's).
// Throws mu::Error when the data goes past it, having read no more than the budget and a chunk.
Buffer LoadContentWithin(pdf_obj* stream, size_t& budget);

// Throws mu::Error when the content streams of the page dictionary `page` decode to more than
// kPageContentBudget. The data is read a chunk at a time and let go.
void CheckPageContent(pdf_obj* page);
// The same for a loaded page; nothing for a page that is not a PDF page.
void CheckPageContent(const Page& page);

}  // namespace mu
