#pragma once
// Rendering document pages to PNG files named by page number and size.

#include <string>
#include <vector>

#include "pdf/ops/progress.h"

class ExportFolder;

struct PageRenderOptions {
    std::wstring outDir;  // folder that receives the pictures; created when missing
    int page = 0;         // 1-based number of the one page to render; 0 = every page
    int width = 0;        // fit box width in pixels; 0 or less = none
    int height = 0;       // fit box height in pixels; 0 or less = none
    float scale = 0;      // zoom when there is no fit box; 0 or less = 1 (one pixel per point)
    ProgressCallback progress;  // optional: (total, 0), then (total, pages done)
    CancelFlag cancel;          // optional: once set, the render stops and fails
};

// Renders one page or every page of a PDF or image file to "<outDir>/<page><suffix>.png", the
// suffix being "-<width>-<height>" with a fit box, "-<scale as %f>" with a scale, else empty.
// Returns the pictures' paths in page order. Inside the page-image cache (the data folder's
// "cache") an existing picture is used again; anywhere else every picture is rendered afresh.
// Pictures are written under a temporary name and renamed, so no half-written picture remains.
// A picture name that is the input itself is refused. Pages are drawn by every core, each worker
// with a MuPDF context of its own, in page order; progress reports come on the calling thread, in
// page order. Empty on any failure or cancellation (pictures finished before it stay) and for a
// page that does not exist. Never throws; callable on any thread (the UI thread and the worker
// may render at once).
std::vector<std::wstring> PdfRenderPagesToPng(const std::wstring& path, PageRenderOptions options);

// As PdfRenderPagesToPng, into the export folder `folder` instead of `options.outDir`: every page
// is drawn afresh and its picture made through the folder's hold (see ExportFolder). The paths
// returned name the pictures under the folder's Path(). Never throws; any thread.
std::vector<std::wstring> PdfRenderPagesInto(const std::wstring& path, PageRenderOptions options,
                                             ExportFolder& folder);
