#pragma once
// What a document's pages draw, followed along what their content really draws: the form
// XObjects, tiling patterns and soft-mask groups it names and the glyphs of the fonts it names
// that MuPDF loads as Type3 (by its font loader's rule, /Subtype or not), each with the resources
// it uses (its own, or those of the content that draws it), and the appearances of the pages'
// annotations. Each draws content of its own, one level below the
// content that uses it.
//
// MuPDF 1.21 goes one level deeper in its own recursion, and spends a few of its fixed stack of
// error handlers, for every level when it loads, draws, cleans or copies a page. A chain of a
// hundred forms exhausts the handlers (cleaning then corrupts the heap), a chain of a hundred
// thousand the thread's stack. A 27 KB file can hold either; objects without resources of their
// own, drawn by a name in the page's resources, hide the chain from a walk of dictionaries alone.

#include <functional>

#include "pdf/mu/handles.h"

namespace mu {

// Deeper than real documents nest, and far from where MuPDF 1.21 runs out of handlers.
constexpr int kMaxContentNesting = 32;

// Reads every content stream the pages draw, once for each set of resources it is drawn with,
// and throws:
//  - mu::Error("content nested too deeply") when content nests deeper than kMaxContentNesting;
//  - mu::Error naming the content budget (pdf/mu/content_budget.h) when what one page draws,
//    counted at each use, decodes past kPageContentBudget, or what all the pages draw, counted at
//    each listing of a page, past kDocumentContentBudget;
//  - mu::PictureTooLarge (pdf/mu/picture_budget.h) for an inline image whose declared size is
//    over the picture budget, or whose JPEG libjpeg would keep more than the budget of
//    (mu::JpegHeader); it is not decoded.
//  - with DrawnPictures::Checked, mu::PictureTooLarge for an image XObject the content names whose
//    decoders would take more than the picture budget (mu::CheckImageDecoding): drawing it, MuPDF
//    would hand it to a decoder that allocates outside the memory ceiling.
// Pages are what MuPDF's page lookup takes for pages (pdf/mu/page_tree.h). Names are read by
// MuPDF's own lexer from every slash in the content, wherever it stands, so they resolve as in
// MuPDF (long names cut where MuPDF cuts them) and content that lexes oddly cannot hide what it
// draws. Work grows with the content read; no recursion of its own. A damaged object
// holds what could be read of it. Throws mu::Error for a document MuPDF cannot read.
enum class DrawnPictures { Checked, LeftOut };
void CheckDrawnContent(pdf_document* document, DrawnPictures pictures);

// The same for the one page `page` (a page dictionary) alone, within kPageContentBudget: for a
// document opened without the walk (OpenDocumentWithoutContentWalk), before the page is run.
void CheckPageDrawnContent(pdf_obj* page);

// Calls each(stream, resources, glyph) once for every content stream that the pages' content
// draws, however deep and however often (forms, tiling patterns, soft-mask groups, and Type3
// glyphs, for which `glyph` is true), with the resources it is drawn with the first time; the
// pages' own content streams and their annotations' appearances are not among them. `resources`
// may be null. Called once the walk is over, so `each` may rewrite the streams.
void ForEachContentDrawnByPages(
    pdf_document* document, const std::function<void(pdf_obj* stream, pdf_obj* resources, bool glyph)>& each);

}  // namespace mu
