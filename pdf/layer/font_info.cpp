/*
 * Copies and assigns font records member by member, with the font file buffer shared rather than
 * duplicated.
 */
#include "pdf/layer/font_info.h"

// Every field is copied; the font file is shared, not duplicated (buffers are read-only here).
FontInfo::FontInfo(const FontInfo& other)
    : xref(other.xref),
      name(other.name),
      type(other.type),
      ext(other.ext),
      simple(other.simple),
      refName(other.refName),
      encoding(other.encoding),
      ordering(other.ordering),
      ascender(other.ascender),
      descender(other.descender),
      bbox(other.bbox),
      content(other.content.Share()),
      glyphs(other.glyphs),
      smask(other.smask),
      width(other.width),
      height(other.height),
      bpc(other.bpc),
      colorSpace(other.colorSpace),
      altColorSpace(other.altColorSpace),
      filter(other.filter),
      streamXref(other.streamXref) {}

FontInfo& FontInfo::operator=(const FontInfo& other) {
    // Builds a full copy and then move-assigns it, so the sharing rule of the copy constructor
    // also holds for assignment; self-assignment is skipped.
    if (this != &other)
        *this = FontInfo(other);
    return *this;
}
