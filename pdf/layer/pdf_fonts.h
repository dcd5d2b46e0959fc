#pragma once
// Font objects in a document: making them and reading their embedded files. Calling thread
// only. PdfPageTools::InsertFont (pdf/layer/pdf_page_tools.h) is the entry for putting a font
// on a page; PdfDocTools::ExtractFont describes one.

#include <string>

#include "pdf/layer/font_info.h"
#include "pdf/mu/handles.h"

// Makes a new font object: the CJK font of script `ordering` (>= 0), else the standard font
// `standardName`, else the font in `fontFile` (UTF-8 path) or `buffer`, embedded as a CID font.
// Returns {xref, name, type, ext, simple, ordering, ascender, descender}. Throws
// std::runtime_error("Cannot insert font") when none of them gives a font; MuPDF's errors
// (an unreadable font file) as mu::Error.
FontInfo AddFontObject(pdf_document* document, const std::string& standardName,
                       const std::string& fontFile, const mu::Buffer& buffer, bool serif,
                       int ordering);

// The decoded bytes of the embedded font file of font `xref` (/FontFile3 before /FontFile2
// before /FontFile); an empty handle for none. Throws mu::Error for a damaged object.
mu::Buffer LoadFontFileBuffer(pdf_document* document, int xref);
