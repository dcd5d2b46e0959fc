#pragma once
// Writing the images a PDF holds as picture files.

#include <string>

#include "pdf/ops/export_folder.h"
#include "pdf/ops/progress.h"

// Writes every image object of `pdf` (soft masks included, inline images not) into a new
// ExportFolder inside `parent`, named by object number: "12.jpg" for a plain grey or RGB JPEG
// (its own DCT bytes, nothing re-encoded), "12.png" for other images in grey, RGB or no colour
// space and "12.pam" for the rest, both converted to RGB. An image that cannot be decoded is
// skipped; one over the picture budget (as declared, before anything is decoded) is skipped and
// counted in `skipped`. Written: at least one picture. NothingToExport: the PDF holds no image
// that could be written; Failed: the PDF cannot be opened or needs a password, or a picture
// cannot be written, or the new folder was moved or replaced meanwhile. In both cases what the
// export wrote is removed again. `progress` counts the PDF's objects. Never
// throws; UI thread or worker.
ExportResult PdfExportImages(const std::wstring& pdf, const std::wstring& parent,
                             const ProgressCallback& progress = {});
