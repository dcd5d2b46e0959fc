#pragma once
// What resource names a page uses, for the names the layer gives new images and forms
// (FirstFreeResourceName, pdf/layer/resource_scan.h). Same thread and error rules as the rest of
// the object-level layer.

#include <vector>

#include "pdf/layer/font_info.h"
#include "pdf/layer/pdf_page_tools.h"

// The entries of the page's form XObjects, images and fonts from the resource scan (forms
// included), then one entry (only `refName` set) per key of the page's /XObject dictionary: an
// entry the scan passes over, such as a damaged image, still holds its name. Throws "document
// closed or encrypted" and "bad page number(s)" (std::invalid_argument).
std::vector<FontInfo> PageResourceEntries(PdfPageTools& tools);

// The /XObject dictionary of the page's own resources, made when missing (inherited resources
// are copied to the page first); new entries go there. Throws mu::Error.
pdf_obj* WritablePageXObjects(pdf_obj* page);
