#pragma once
// Pictures on pages: PdfPageTools::InsertImage and what it rests on. Same thread and error rules
// as the rest of the object-level layer (pdf/layer/pdf_doc_tools.h).
//
//   PdfPageTools tools = LoadPageTools(doc, 0);
//   tools.InsertImage({50, 50, 150, 150}, {.fileName = L"/tmp/seal.png", .keepProportion = false});

#include <string>

#include "pdf/layer/pdf_page_tools.h"
#include "pdf/mu/handles.h"

// The picture to put on a page and how. The source is the first one given of xref, stream,
// fileName and pixmap.
struct InsertImageOptions {
    int xref = 0;                  // an image XObject already in the document; 0 = none
    std::string stream{};          // image-file bytes; empty = none
    std::wstring fileName{};       // an image file; empty = none
    fz_pixmap* pixmap = nullptr;   // borrowed; used when none of the others is given
    std::string mask{};            // image-file bytes of a mask image; empty = none
    int rotate = 0;                // degrees, a multiple of 90 (negative counts back from 360)
    int oc = 0;                    // optional-content group or membership dictionary; 0 = none
    bool keepProportion = true;    // false: the picture fills the rectangle exactly
    bool overlay = true;           // true: drawn over the page's content, else beneath it
};

// PdfPageTools::InsertImage(rect, options): paints the picture into `rect` (page coordinates:
// points from the top-left corner of the page as shown, y downwards), upright on the page as
// shown, also on pages with /Rotate or an offset crop box. The picture is stored once per
// PdfDocTools (keyed by the MD5 of its bytes or pixels), deflated, and named "fzImg<n>" with the
// first number no resource of the page uses. Returns the image's object number; -1 for refused
// input (a file name that names no non-empty file, a rotation that is no multiple of 90, an
// empty or infinite rectangle), with nothing changed; 0 when nothing was drawn (an xref without
// size, a mask with an image that has no compressed form). Throws "Matrix is singular, cannot
// invert.", "document closed or encrypted" (std::invalid_argument), mu::PictureTooLarge for a
// picture over the picture budget (before it is decoded) and MuPDF's errors.

// The matrix that maps the unit square of a w x h pixel image into `rect`: turned by `rotate`
// (0, 90, 180, 270), filling it exactly or, with `keepProportion`, as the largest box of the
// image's proportions, centred. An empty `rect` stands for the infinite one. Never throws.
fz_matrix ComputeImageMatrix(int width, int height, fz_rect rect, int rotate, bool keepProportion);

// Sets /OC of `object` to object `oc` when that is an /OCG or /OCMD dictionary; nothing otherwise.
void AttachOptionalContent(pdf_document* document, pdf_obj* object, int oc);

// Stores `buffer` as the data of `stream`, deflated at the best level with /Filter /FlateDecode
// when that is shorter and the buffer is longer than 30 bytes, else unchanged and unfiltered.
void DeflateStream(pdf_document* document, pdf_obj* stream, const mu::Buffer& buffer);

// The digest text of the inserted-image table: the 16 MD5 bytes, each in lower-case
// hexadecimal without a leading zero. Never throws.
std::string ImageDigestText(const unsigned char (&digest)[16]);
