#pragma once
// Text as content-stream operators: ContentShape collects the text blocks of one page and
// PdfPageTools::InsertText (pdf/layer/pdf_page_tools.h) writes them as a new content stream.
// Calling thread only.

#include <string>
#include <vector>

#include "pdf/layer/font_info.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_page_tools.h"

class ContentShape {
public:
    // Reads the page's bounds. Throws mu::Error for a page MuPDF cannot measure.
    ContentShape(PdfPageTools* pageTools, PdfDocTools* docTools);

    // Appends one text block to `textContent`: the lines of `text` (UTF-8, "\n" between lines)
    // from (x, y) in page coordinates (top-left origin, y down, as the page is shown: rotation
    // and crop box are taken care of), turned by `rotate` degrees. Returns the number of lines
    // written (lines below the page's edge are dropped), 0 for an empty text. Throws
    // std::invalid_argument("bad rotate value") before anything is written, the errors of
    // PdfPageTools::InsertFont and "Matrix is singular, cannot invert." for a page without area.
    int InsertText(float x, float y, const std::string& text, float fontSize, float lineHeight,
                   const std::string& fontName, const std::wstring& fontFile,
                   const std::vector<double>& color, const std::vector<double>& fill,
                   int renderMode, float borderWidth, int rotate, float strokeOpacity,
                   float fillOpacity, int oc);

    PdfDocTools* docTools;    // not owned
    PdfPageTools* pageTools;  // not owned
    float height;             // page bounds: bottom edge
    float width;              // right edge
    float x;                  // left edge
    float y;                  // top edge
    std::string textContent;
    std::string totalContent;
};

// The TJ operand of a text: "[<...>]" with two hex digits per byte for a simple font (glyph
// codes from `glyphs` when given, "b7" beyond it), four-digit codes and a blank per UTF-16 unit
// otherwise (glyph codes for ordering < 0, the units themselves for a CJK font). A text already
// in the form "[<...>]" is returned unchanged. Never throws.
std::string BuildTJOperand(const std::string& text, const std::vector<GlyphWidth>& glyphs,
                           bool simple, int ordering);
// Colour operators for 1 (G/g), 3 (RG/rg) or 4 (K/k) components in 0..1, stroking for kind
// "c"; "" for anything else. Never throws.
std::string BuildColorOperator(const std::vector<double>& components, const std::string& kind);
