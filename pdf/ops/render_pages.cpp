#include "pdf/ops/render_pages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <sched.h>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/mu/memory_ceiling.h"
#include "pdf/mu/operation_stack.h"
#include "pdf/mu/picture_budget.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/export_folder.h"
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

// The zoom brought down, keeping the page's proportions, until its picture fits the picture
// budget: a page can be 20,000 points a side, and the user expects its picture all the same.
float ZoomWithinBudget(float zoom, fz_rect bounds) {
    const auto fits = [bounds](float candidate) {
        const fz_irect box = fz_round_rect(fz_transform_rect(bounds, fz_scale(candidate, candidate)));
        return mu::FitsPictureBudget(int64_t{box.x1} - box.x0, int64_t{box.y1} - box.y0);
    };
    if (fits(zoom))
        return zoom;
    const double width = static_cast<double>(bounds.x1) - bounds.x0;
    const double height = static_cast<double>(bounds.y1) - bounds.y0;
    // Rounding outward adds up to a pixel a side: shrinking a little more each time settles it.
    const double pixels = static_cast<double>(mu::kPictureBudgetBytes / mu::kPictureBytesPerPixel);
    float smaller = static_cast<float>(std::sqrt(pixels / (width * height)));
    while (!fits(smaller) && smaller > 0)
        smaller *= 0.999f;
    return smaller;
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

// The pages of the range and their pictures, each made when its turn comes: a page tree can
// claim a billion pages, and nothing is built for a page before it is drawn. The pictures go
// into the folder by its name, or into an export folder held open (`held`), which takes every
// picture through its descriptor.
class PageRange {
public:
    PageRange(const std::wstring& document, const std::wstring& outDir, ExportFolder* held, std::wstring suffix,
              int first, int total)
        : document(document), folder(outDir.back() == L'/' ? outDir : outDir + L"/"), held(held),
          suffix(std::move(suffix)), reuse(held == nullptr && IsInPageImageCache(outDir)), first(first),
          total(total) {}

    int Total() const { return total; }
    int PageIndex(int job) const { return first + job; }
    std::wstring Name(int job) const { return std::to_wstring(first + job + 1) + suffix + L".png"; }
    std::wstring Picture(int job) const { return folder + Name(job); }
    // Whether job's picture must be drawn: in the cache a picture that exists is used again; in a
    // user's folder every page is drawn afresh. Throws when the picture would be the document.
    bool MustDraw(const std::wstring& picture) const {
        // A folder just made for the export holds nothing yet.
        if (held != nullptr)
            return true;
        // A picture rendered into its own folder may bear the name of the page picture.
        RefuseInputAsOutput(picture, {document});
        return !reuse || !FileExists(picture);
    }
    void Write(int job, const mu::Pixmap& pixmap) const {
        if (held != nullptr) {
            held->WriteFile(WideToUtf8(Name(job)), [&pixmap](fz_output* output) { SavePixmapAsPng(pixmap, output); });
            return;
        }
        PendingFile picture(Picture(job), {document});
        SavePixmapAsPng(pixmap, picture.Output());
        if (reuse)
            picture.CommitUnsynced();
        else
            picture.Commit();
    }
    // How many of the pictures must be drawn, counting no further than `enough`.
    int CountToDraw(int enough) const {
        int count = 0;
        for (int job = 0; job < total && count < enough; ++job)
            count += MustDraw(Picture(job)) ? 1 : 0;
        return count;
    }

private:
    const std::wstring& document;
    std::wstring folder;
    ExportFolder* held;
    std::wstring suffix;
    bool reuse;
    int first;
    int total;
};

void DrawJob(const mu::Document& document, const PageRange& range, int job, const PageRenderOptions& options) {
    if (!range.MustDraw(range.Picture(job)))
        return;
    const mu::Page page = mu::LoadPage(document, range.PageIndex(job));
    const fz_rect bounds = mu::BoundDrawablePage(page);
    const float zoom = ZoomWithinBudget(Zoom(options, bounds), bounds);
    const mu::Pixmap pixmap =
        mu::Own(fz_new_pixmap_from_page, page.get(), fz_scale(zoom, zoom), mu::Call(fz_device_rgb), 0);
    range.Write(job, pixmap);
}

// Each worker's own store: enough for a page's fonts and images, small enough that eight
// workers together stay lean.
constexpr size_t kWorkerStoreBytes = 24u << 20;

// One worker for each processor the process may run on (a container or `taskset` may give it
// fewer than the machine has): a worker more only waits for a processor, and opens and walks the
// document all the same.
int RenderWorkerCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? CPU_COUNT(&allowed)
                               : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, 16);
}

// Draws the range with `workerCount` threads. Each worker opens the document in a context of its
// own (a shared context serialises every glyph on one lock) and takes the next page in order,
// so the first pages are done first. Progress counts the pages done in an unbroken run from the
// first one, one report a page, so reports arrive in page order on the calling thread. Throws
// when any page fails or the render is cancelled; the other workers stop at their next page.
void RenderInParallel(const std::wstring& path, const PageRange& range, const PageRenderOptions& options,
                      int workerCount) {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<int> doneAhead;  // pages done while an earlier one is still being drawn
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::string failure;
    int running = workerCount;
    mu::MemoryAccount* const operation = mu::CurrentMemoryAccount();

    const auto work = [&] {
        try {
            const mu::OperationMemory memory(operation);  // the workers share the render's ceiling
            const mu::IsolatedContext context(kWorkerStoreBytes);
            const mu::Document document = mu::OpenDocument(path);
            NarrowPageTreeToRead(document);
            for (int job = next++; job < range.Total() && !stop; job = next++) {
                if (IsCancelled(options.cancel))
                    throw std::runtime_error("cancelled");
                DrawJob(document, range, job, options);
                const std::lock_guard lock(mutex);
                doneAhead.insert(job);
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

    // Each on a stack as deep as the operation's own: they run MuPDF on the user's file too.
    std::vector<mu::OperationStackThread> workers;
    workers.reserve(static_cast<size_t>(workerCount));
    try {
        for (int i = 0; i < workerCount; ++i)
            workers.emplace_back(work);
    } catch (...) {
        stop = true;  // those started end at their next page, joined on the way out
        throw;
    }

    int reported = 0;
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [&] {
            return running == 0 || (!doneAhead.empty() && *doneAhead.begin() == reported);
        });
        const int before = reported;
        while (!doneAhead.empty() && *doneAhead.begin() == reported) {
            doneAhead.erase(doneAhead.begin());
            ++reported;
        }
        if (reported > before && failure.empty() && !stop) {
            lock.unlock();
            // A report may be what cancels (the caller's progress callback): none follows it,
            // and the workers take no further page.
            for (int unit = before + 1; unit <= reported && !IsCancelled(options.cancel); ++unit)
                ReportProgress(options.progress, range.Total(), unit);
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
    for (mu::OperationStackThread& worker : workers)
        worker.Join();
    if (!failure.empty())
        throw std::runtime_error(failure);
    // Cancelled before the end, even after the last page was drawn: the render failed.
    if (reported < range.Total() || IsCancelled(options.cancel))
        throw std::runtime_error("cancelled");
}

std::vector<std::wstring> RenderPages(const std::wstring& path, PageRenderOptions options, ExportFolder* held) {
    return RunOperation("PdfRenderPagesToPng", std::vector<std::wstring>(), [&] {
        std::vector<std::wstring> pictures;
        if (held == nullptr && (options.outDir.empty() || !EnsureDirectory(options.outDir)))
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
        const PageRange range(path, held != nullptr ? held->Path() : options.outDir, held, SizeSuffix(options), first,
                              last - first + 1);
        const int total = range.Total();
        ReportProgress(options.progress, total, 0);
        const int workers = range.CountToDraw(RenderWorkerCount());
        if (workers > 1) {
            document.Reset();  // each worker opens its own
            RenderInParallel(path, range, options, workers);
        } else {
            NarrowPageTreeToRead(document);
            for (int job = 0; job < total; ++job) {
                if (IsCancelled(options.cancel))
                    throw std::runtime_error("cancelled");
                DrawJob(document, range, job, options);
                ReportProgress(options.progress, total, job + 1);
            }
            if (IsCancelled(options.cancel))
                throw std::runtime_error("cancelled");
        }
        pictures.reserve(static_cast<size_t>(total));
        for (int job = 0; job < total; ++job)
            pictures.push_back(range.Picture(job));
        return pictures;
    });
}

}  // namespace

std::vector<std::wstring> PdfRenderPagesToPng(const std::wstring& path, PageRenderOptions options) {
    return RenderPages(path, std::move(options), nullptr);
}

std::vector<std::wstring> PdfRenderPagesInto(const std::wstring& path, PageRenderOptions options,
                                             ExportFolder& folder) {
    return RenderPages(path, std::move(options), &folder);
}
