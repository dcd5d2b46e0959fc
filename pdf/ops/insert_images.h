#pragma once
// Stamping pictures onto pages of a PDF.

#include <string>
#include <vector>

// One picture to stamp.
struct ImagePlacement {
    std::wstring imagePath;  // PNG, JPEG, BMP or GIF; a signature is a PNG with a transparent background
    int page = 0;            // 1-based target page
    int x = 0;               // left edge, points from the page's left edge as displayed
    int y = 0;               // top edge, points from the page's top edge as displayed (y down)
    int width = 0;           // points
    int height = 0;          // points
};

// Writes `output`: `input` with every placement's picture stretched to fill its rectangle, drawn
// over the page content in list order (a later one covers an earlier one), upright on turned
// pages, keeping the pictures' transparency; no placements give a plain copy. Saved with
// MuPDF's default options (streams compressed) through SavePdf: nothing else is rewritten, and
// an owner's encryption stays. False, with
// nothing written, when the input cannot be opened or needs a password, when a placement's
// picture cannot be read or is over the picture budget (PictureFitsBudget), its page does not
// exist or its rectangle has no area, when `output`
// is the input, or when the output cannot be written. Never throws; UI thread or worker.
bool PdfInsertImages(const std::wstring& input, const std::vector<ImagePlacement>& placements,
                     const std::wstring& output);
