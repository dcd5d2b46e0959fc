#pragma once
// Free names for the resources the layer adds to a page ("fzImg<n>", "fzFrm<n>"). Same thread
// and error rules as the rest of the object-level layer.

#include <string>
#include <unordered_set>

#include "pdf/layer/pdf_page_tools.h"

// Names a page's resources use: the resource name of every image, form XObject and font the
// scan lists (forms included), with `withBaseFonts` also each font's base-font name, and every
// key of the page's /XObject dictionary (entries the scan passes over, such as a damaged image,
// still hold their name). Throws "document closed or encrypted" and "bad page number(s)"
// (std::invalid_argument).
std::unordered_set<std::string> PageResourceNames(PdfPageTools& tools, bool withBaseFonts);

// The first of prefix0, prefix1, prefix2, ... that is not in `taken`. Never throws.
std::string FirstFreeName(const std::string& prefix, const std::unordered_set<std::string>& taken);

// The /XObject dictionary of the page's own resources, made when missing (inherited resources
// are copied to the page first); new entries go there. Throws mu::Error.
pdf_obj* WritablePageXObjects(pdf_obj* page);
