#include "pdf/ops/export_pages.h"

#include "pdf/ops/operation_guard.h"
#include "pdf/ops/render_pages.h"

ExportResult PdfExportPagesAsImages(const std::wstring& document, const std::wstring& parent) {
    const std::wstring folder = RunOperation("PdfExportPagesAsImages", std::wstring(),
                                             [&] { return MakeExportFolder(parent, document); });
    if (folder.empty())
        return {};
    PageRenderOptions options;
    options.outDir = folder;
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(document, options);
    if (pictures.empty()) {
        RemoveExportFolder(folder);
        return {};
    }
    return {ExportStatus::Written, folder, static_cast<int>(pictures.size())};
}
