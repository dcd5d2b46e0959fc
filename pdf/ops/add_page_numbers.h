#pragma once
// Stamping a page number on every page of a PDF.

#include <string>

#include "pdf/ops/page_number_text.h"

// Writes `output` as `input` with the number of every page (FormatPageNumber) in 11-point
// `fontName` at `position` (PlacePageNumber with the margins, in points). The number is drawn
// over the page's content (which is enclosed in q ... Q first), inside the visible area (kept
// on the page whatever the margins) and upright however the page is turned. The font object
// is made once for the document and is always the program's own, whatever fonts the input
// lists under that name; digits and Latin letters advance by their own widths, which the
// placement measures too. False when the input cannot be opened, needs a password or has no
// page, when a page is wider or taller than 2^24 points (or its size is no number), when the
// font cannot be inserted, when `output` is the input, or when the output cannot be written;
// `output` is then left as it was. Never throws; UI thread or worker.
bool PdfAddPageNumbers(const std::wstring& input, const std::wstring& output,
                       const PageNumberPosition* position, const PageNumberFormat* format,
                       int marginX, int marginY, const std::string& fontName);
