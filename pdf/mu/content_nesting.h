#pragma once
// How deep a document's content is nested: form XObjects, tiling patterns, Type3 glyphs and
// soft-mask groups each draw content of their own, one level below the content that uses them.
//
// MuPDF 1.21 goes one level deeper in its own recursion, and spends a few of its fixed stack of
// error handlers, for every level when it loads, draws, cleans or copies a page. A chain of a
// hundred forms exhausts the handlers (cleaning then corrupts the heap), a chain of a hundred
// thousand the thread's stack. A 27 KB file can hold either.

#include "pdf/mu/handles.h"

namespace mu {

// Deeper than real documents nest, and far from where MuPDF 1.21 runs out of handlers.
constexpr int kMaxContentNesting = 32;

// Throws mu::Error("content nested too deeply") when content reachable from the pages (their
// resources, inherited ones included, and their annotations' appearances) nests deeper than
// kMaxContentNesting. Reads dictionaries only, never a content stream; no recursion of its own.
// A damaged object counts as holding nothing. Throws mu::Error for a document MuPDF cannot read.
void RefuseDeepContentNesting(pdf_document* document);

}  // namespace mu
