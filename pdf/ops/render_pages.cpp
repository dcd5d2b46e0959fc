#include "pdf/ops/render_pages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"
#include "pdf/ops/png_output.h"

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
    SavePixmapAsPng(pixmap, picture.Output());
    picture.Commit();
}

// One page of the range: its index in the document, its picture's path, and whether it must be
// drawn (a picture the cache already holds is not).
struct PageJob {
    int index;
    std::wstring picture;
    bool draw;
};

// Each worker's own store: enough for a page's fonts and images, small enough that eight
// workers together stay lean.
constexpr size_t kWorkerStoreBytes = 24u << 20;

int RenderWorkerCount() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
}

// Draws `jobs` with `workerCount` threads. Each worker opens the document in a context of its
// own (a shared context serialises every glyph on one lock) and takes the next page in order,
// so the first pages are done first. Progress counts the pages done in an unbroken run from the
// first one, one report a page, so reports arrive in page order on the calling thread. Throws
// when any page fails or the render is cancelled; the other workers stop at their next page.
void RenderInParallel(const std::wstring& path, const std::vector<PageJob>& jobs,
                      const PageRenderOptions& options, int workerCount) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> done(jobs.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::string failure;
    int running = workerCount;

    const auto work = [&] {
        try {
            const mu::IsolatedContext context(kWorkerStoreBytes);
            const mu::Document document = mu::OpenDocument(path);
            for (size_t job = next++; job < jobs.size() && !stop; job = next++) {
                if (IsCancelled(options.cancel))
                    throw std::runtime_error("cancelled");
                if (jobs[job].draw)
                    RenderPage(document, jobs[job].index, options, jobs[job].picture);
                const std::lock_guard lock(mutex);
                done[job] = 1;
                changed.notify_all();
            }
        } catch (const std::exception& error) {
            const std::lock_guard lock(mutex);
            if (failure.empty())
                failure = error.what();
            stop = true;
        }
        const std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    };

    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back(work);

    const int total = static_cast<int>(jobs.size());
    size_t reported = 0;
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [&] {
            return running == 0 || (reported < done.size() && done[reported] != 0);
        });
        const size_t before = reported;
        while (reported < done.size() && done[reported] != 0)
            ++reported;
        if (reported > before && failure.empty() && !stop) {
            lock.unlock();
            // A report may be what cancels (the caller's progress callback): none follows it,
            // and the workers take no further page.
            for (size_t unit = before + 1; unit <= reported && !IsCancelled(options.cancel); ++unit)
                ReportProgress(options.progress, total, static_cast<int>(unit));
            lock.lock();
            if (IsCancelled(options.cancel))
                stop = true;
            // Pages may have been finished while the reports ran, the last ones too: count again
            // before deciding that the workers are done.
            continue;
        }
        if (running == 0)
            break;
    }
    lock.unlock();
    for (std::thread& worker : workers)
        worker.join();
    if (!failure.empty())
        throw std::runtime_error(failure);
    // Cancelled before the end, even after the last page was drawn: the render failed.
    if (reported < jobs.size() || IsCancelled(options.cancel))
        throw std::runtime_error("cancelled");
}

}  // namespace

std::vector<std::wstring> PdfRenderPagesToPng(const std::wstring& path, PageRenderOptions options) {
    return RunOperation("PdfRenderPagesToPng", std::vector<std::wstring>(), [&] {
        std::vector<std::wstring> pictures;
        if (options.outDir.empty() || !EnsureDirectory(options.outDir))
            return pictures;
        mu::Document document = mu::OpenDocument(path);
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
        // In the cache a picture that exists is used again; in a user's folder every page is
        // drawn afresh.
        std::vector<PageJob> jobs;
        int toDraw = 0;
        for (int index = first; index <= last; ++index) {
            std::wstring picture = folder + std::to_wstring(index + 1) + suffix + L".png";
            // A picture rendered into its own folder may bear the name of the page picture.
            RefuseInputAsOutput(picture, {path});
            const bool draw = !reuse || !FileExists(picture);
            toDraw += draw ? 1 : 0;
            jobs.push_back({index, std::move(picture), draw});
        }
        const int workers = std::min(toDraw, RenderWorkerCount());
        if (workers > 1) {
            document.Reset();  // each worker opens its own
            RenderInParallel(path, jobs, options, workers);
        } else {
            for (const PageJob& job : jobs) {
                if (IsCancelled(options.cancel))
                    throw std::runtime_error("cancelled");
                if (job.draw)
                    RenderPage(document, job.index, options, job.picture);
                ReportProgress(options.progress, total, job.index - first + 1);
            }
            if (IsCancelled(options.cancel))
                throw std::runtime_error("cancelled");
        }
        for (PageJob& job : jobs)
            pictures.push_back(std::move(job.picture));
        return pictures;
    });
}
