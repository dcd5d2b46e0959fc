#pragma once
// Writing every page of a document as a picture.

#include <string>

#include "pdf/ops/export_folder.h"
#include "pdf/ops/progress.h"

// Renders every page of `document` at one pixel per point to "1.png", "2.png" ... in a new
// ExportFolder inside `parent`, so every picture is drawn afresh and nothing of the user's is
// overwritten. Written with the folder and the count of pictures, or Failed (the document cannot
// be opened, needs a password, has no page, a picture cannot be written, or the new folder was
// moved or replaced meanwhile), and what the export wrote is then removed again. `progress`
// counts pages. Never throws; UI thread or worker.
ExportResult PdfExportPagesAsImages(const std::wstring& document, const std::wstring& parent,
                                    const ProgressCallback& progress = {});
