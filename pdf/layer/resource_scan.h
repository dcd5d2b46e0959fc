#pragma once
// The resource scan: fonts, images or form XObjects a page uses, including those of its form
// XObjects at any depth (PdfDocTools::GetPageResources is the entry). Calling thread only; the
// scan marks the dictionaries on its path, so two scans of one document must not overlap.

#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/layer/font_info.h"
#include "pdf/mu/handles.h"

// Appends what `resources` lists of `kind` (1 fonts, 2 images, 3 form XObjects), then descends
// into each form XObject with /Resources of its own. `streamXref` is the form whose /Resources
// these are (0 for a page); `tracer` holds the forms entered so far in this page scan. Never
// throws: a circular reference is a MuPDF warning, any other error is reported on standard
// error and ends this branch with what was found.
void ScanResources(pdf_document* document, pdf_obj* resources, std::vector<FontInfo>& list,
                   int kind, int streamXref, std::unordered_set<int>& tracer);

// One entry per dictionary of a /Font dictionary (others get a MuPDF warning). Throws mu::Error.
void CollectFonts(pdf_document* document, pdf_obj* fonts, std::vector<FontInfo>& list);
// One entry per image of an /XObject dictionary; loads each image. Throws mu::Error.
void CollectImages(pdf_document* document, pdf_obj* xobjects, std::vector<FontInfo>& list);
// One entry per form of an /XObject dictionary. Throws mu::Error.
void CollectForms(pdf_obj* xobjects, std::vector<FontInfo>& list, int streamXref);

// Kind of the embedded font file of font `xref`: "pfa", "ttf", "cff", "cid", "otf", or "n/a"
// for no file (or xref < 1). Throws mu::Error for an object MuPDF cannot load.
std::string GetFontFileExtension(pdf_document* document, int xref);
// The font descriptor of font object `font` (of its first descendant for a Type0 font), or
// null. Throws mu::Error.
pdf_obj* FontDescriptor(pdf_obj* font);

// The first of prefix + "0", prefix + "1", ... that no entry of `inUse` (entries of the
// resource scan) has as `refName`, nor as `name` when `alsoBaseNames` (a font's base name):
// new images are "fzImg<n>" by resource names, new forms "fzFrm<n>" by both. Never throws.
std::string FirstFreeResourceName(const std::string& prefix, const std::vector<FontInfo>& inUse,
                                  bool alsoBaseNames);

// Name of a compressed-image type (FZ_IMAGE_JPEG -> "jpeg"); "n/a" for unknown types. Never
// throws.
std::string ImageTypeName(int type);
