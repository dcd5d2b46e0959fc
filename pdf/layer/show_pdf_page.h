#pragma once
// Pages of another document drawn onto a page: PdfPageTools::ShowPdfPage and what it rests on.
// Same thread and error rules as the rest of the object-level layer (pdf/layer/pdf_doc_tools.h).
//
// PdfPageTools::ShowPdfPage(rect, source, pno, clip) draws page `pno` of `source` (negative counts
// from the end) into `rect` (page coordinates of the target as shown), scaled uniformly to fit,
// centred, upright as the source page is shown (its /Rotate and crop box included), over what the
// target shows. `clip` (empty: the whole page) limits the part of the source page shown, in its
// page coordinates. What prints on the source page comes along: its content and the appearances
// of its annotations that print. The page becomes a Form XObject; objects several pages of one
// source share are copied once per source tools (the target's graft maps). Returns the page
// XObject's object number; 0 with nothing changed for an empty rectangle, a page that shows
// nothing (no content, no printing annotation) or a source that is the target tools themselves.
// Throws "Matrix is singular, cannot invert.", "document closed or encrypted", "bad page
// number(s)" (std::invalid_argument) and MuPDF's errors (a page number past the end).

#include <string>

#include "pdf/layer/pdf_page_tools.h"
#include "pdf/mu/handles.h"

// The source page as a Form XObject of `target`: its media box, its resources copied through
// `map` (or grafted alone without one) and its content streams joined, with q/Q balanced when
// they are not, deflated when shorter.
mu::Object MakePageXObject(pdf_document* target, pdf_page* sourcePage, pdf_graft_map* map);

// The decoded content of a page dictionary: its one stream, or the streams of its /Contents
// array joined by one blank (written before every element after the first, also one that is no
// stream); empty without /Contents. Throws for content that decodes past the page's budget
// (pdf/mu/content_budget.h).
mu::Buffer GetPageContentsBuffer(pdf_obj* page);

// The matrix that scales `source` uniformly by the smaller of the two ratios and puts its centre
// on the centre of `target`. Never throws.
fz_matrix ComputeShowPageMatrix(const fz_rect& source, const fz_rect& target);
