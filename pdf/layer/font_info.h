#pragma once
// Records of the object-level PDF layer: a font (or a resource found by the page scan) and the
// glyph and width one character code maps to. Plain values: copied and moved whole.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"

// The glyph a character code maps to in a font and its advance width in units of the font
// size (1.0 = the font size).
struct GlyphWidth {
    int glyph = 0;
    double width = 0;
};

// A font of the font cache, or a font, image or form XObject listed by the resource scan.
// A record whose `name` is empty means "no font found" throughout the layer.
struct FontInfo {
    int xref = 0;              // object number of the font, image or form
    std::string name;          // font: /BaseFont, escaped
    std::string type;          // font: /Subtype
    std::string ext;           // font: "pfa", "ttf", "cff", "cid", "otf" or "n/a"; image: compression
    int simple = 0;            // 1 for a font with one-byte codes
    std::string refName;       // scan: the resource name the object is listed under
    std::string encoding;      // scan of fonts: /Encoding or its /BaseEncoding
    int ordering = 0;          // CJK script 0..3, -1 for a font that is not CJK
    float ascender = 0;        // in units of the font size
    float descender = 0;       // in units of the font size (negative)
    fz_rect bbox = fz_empty_rect;  // scan of forms: transformed /BBox; measured font: font box
    mu::Buffer content;        // font: the embedded font file, when extracted
    std::vector<GlyphWidth> glyphs;  // font: index = character code
    int smask = 0;             // scan of images: soft mask (or /Mask) xref
    int width = 0;             // scan of images
    int height = 0;
    int bpc = 0;
    std::string colorSpace;    // scan of images
    std::string altColorSpace;
    std::string filter;
    int streamXref = 0;        // scan of forms: the form whose /Resources held it, 0 for the page

    FontInfo() = default;
    FontInfo(const FontInfo& other);
    FontInfo& operator=(const FontInfo& other);
    FontInfo(FontInfo&&) noexcept = default;
    FontInfo& operator=(FontInfo&&) noexcept = default;
};
