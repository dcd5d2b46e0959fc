#include "pdf/ops/render_pages.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace fs = std::filesystem;

namespace {

std::wstring SizeSuffix(const PageRenderOptions& options) {
    if (options.width > 0 || options.height > 0)
        return L"-" + std::to_wstring(options.width) + L"-" + std::to_wstring(options.height);
    if (options.scale > 0) {
        // "%f" without the locale: six decimals.
        char text[64];
        const auto [end, error] = std::to_chars(text, text + sizeof text,
                                                static_cast<double>(options.scale),
                                                std::chars_format::fixed, 6);
        if (error != std::errc())
            throw std::runtime_error("scale out of range");
        return L"-" + std::wstring(text, end);
    }
    return L"";
}

float Zoom(const PageRenderOptions& options, fz_rect bounds) {
    const float width = bounds.x1 - bounds.x0;
    const float height = bounds.y1 - bounds.y0;
    if (options.width > 0 && options.height > 0)
        return std::min(options.width / width, options.height / height);
    if (options.width > 0)
        return options.width / width;
    if (options.height > 0)
        return options.height / height;
    return options.scale > 0 ? options.scale : 1.0f;
}

// Pictures in the data folder's cache are named after their content's size and reused; a
// folder the user chose may hold anything under those names, so it always gets fresh pictures.
bool IsInPageImageCache(const std::wstring& folder) {
    const std::wstring& dataFolder = CAppContext::Instance().dataFolder;
    if (dataFolder.empty())
        return false;
    std::error_code error;
    const fs::path cache = fs::weakly_canonical(fs::path(WideToUtf8(dataFolder)) / "cache", error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(fs::path(WideToUtf8(folder)), error);
    if (error)
        return false;
    const auto [cacheEnd, targetAt] = std::mismatch(cache.begin(), cache.end(), target.begin(),
                                                    target.end());
    return cacheEnd == cache.end() && targetAt != target.end();
}

void RenderPage(const mu::Document& document, int index, const PageRenderOptions& options,
                const std::wstring& path) {
    const mu::Page page = mu::LoadPage(document, index);
    const fz_rect bounds = mu::BoundDrawablePage(page);
    const float zoom = Zoom(options, bounds);
    const mu::Pixmap pixmap =
        mu::Own(fz_new_pixmap_from_page, page.get(), fz_scale(zoom, zoom),
                mu::Call(fz_device_rgb), 0);
    PendingFile picture(path);
    mu::Call(fz_write_pixmap_as_png, picture.Output(), pixmap.get());
    picture.Commit();
}

}  // namespace

std::vector<std::wstring> PdfRenderPagesToPng(const std::wstring& path, PageRenderOptions options) {
    return RunOperation("PdfRenderPagesToPng", std::vector<std::wstring>(), [&] {
        std::vector<std::wstring> pictures;
        if (options.outDir.empty() || !EnsureDirectory(options.outDir))
            return pictures;
        const mu::Document document = mu::OpenDocument(path);
        const int count = mu::CountPages(document);
        int first = 0;
        int last = count - 1;
        if (options.page != 0) {
            if (options.page < 1 || options.page > count)
                return pictures;
            first = last = options.page - 1;
        }
        const std::wstring suffix = SizeSuffix(options);
        const bool reuse = IsInPageImageCache(options.outDir);
        const std::wstring folder =
            options.outDir.back() == L'/' ? options.outDir : options.outDir + L"/";
        const int total = last - first + 1;
        ReportProgress(options.progress, total, 0);
        for (int index = first; index <= last; ++index) {
            std::wstring picture = folder + std::to_wstring(index + 1) + suffix + L".png";
            // A picture rendered into its own folder may bear the name of the page picture.
            RefuseInputAsOutput(picture, {path});
            if (!reuse || !FileExists(picture))
                RenderPage(document, index, options, picture);
            pictures.push_back(std::move(picture));
            ReportProgress(options.progress, total, index - first + 1);
        }
        return pictures;
    });
}
