#pragma once
// Cutting every page of a PDF to one rectangle.

#include <string>

// The area to keep, in PDF points from the top-left corner of the page as displayed, y down.
struct CropRect {
    int x0 = 0;  // left edge
    int y0 = 0;  // top edge
    int x1 = 0;  // right edge (left + width)
    int y1 = 0;  // bottom edge (top + height)
};

// Writes `output` with every page of `input` cut to `rect` intersected with that page, the
// kept region filling the new page upright. False for a null or empty rectangle, a rectangle
// that misses a page, an input that cannot be opened, needs a password or has no pages, when
// `output` is the input, or when the output cannot be written; `output` is then left as it
// was. Never throws; UI thread or worker.
bool PdfCropPages(const std::wstring& input, const std::wstring& output, const CropRect* rect);
