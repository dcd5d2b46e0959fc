/*
 * Renders every page of a document into a fresh ExportFolder, made before any page is drawn and
 * handed to PdfRenderPagesInto, then keeps the pictures through Finish.
 */
#include "pdf/ops/export_pages.h"

#include "pdf/ops/operation_guard.h"
#include "pdf/ops/render_pages.h"

ExportResult PdfExportPagesAsImages(const std::wstring& document, const std::wstring& parent,
                                    const ProgressCallback& progress) {
    return RunOperation("PdfExportPagesAsImages", ExportResult{}, [&] {
        ExportFolder folder(parent, document);
        PageRenderOptions options;
        options.progress = progress;
        const std::vector<std::wstring> pictures = PdfRenderPagesInto(document, options, folder);
        // An empty result returns the default ExportResult, whose status is Failed; the folder,
        // never finished, is taken back by its destructor.
        if (pictures.empty())
            return ExportResult{};
        return folder.Finish(static_cast<int>(pictures.size()));
    });
}
