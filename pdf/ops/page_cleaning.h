#pragma once
// Cleaning the content of a document's pages, each content once. MuPDF 1.21 cleans page by page
// and writes a page's cleaned content back into the stream it came from: pages that list one
// stream had it cleaned again for each of them, longer by a saved state every time, which took
// time in the square of the pages and left every page drawing all those states. Throws mu::Error;
// calling thread only.

#include "pdf/mu/handles.h"

// Cleans and sanitizes what every page of `document` draws, and its annotations' appearances, as
// MuPDF's save does with its clean and sanitize options (which the caller then leaves off).
// Pages that list the same content with the same resources are cleaned as one: the first of
// them is, and the others draw its result with its resources. A stream listed with other
// resources too is left as it is, and each of its users gets a cleaned stream of its own. An
// appearance stream is cleaned once, however many annotations name it and pages list them.
void CleanPageContents(pdf_document* document);
