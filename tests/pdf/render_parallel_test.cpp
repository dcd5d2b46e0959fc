// Rendering every page at once spreads the pages over all cores; what comes out must not depend
// on that.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/ops/render_pages.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

using Reports = std::vector<std::pair<int, int>>;

// Pages that differ from each other in size and turn, so a picture given to the wrong page shows.
std::vector<FixturePage> MixedPages(int count) {
    std::vector<FixturePage> pages;
    for (int i = 0; i < count; ++i) {
        FixturePage page = SizedPage(120 + 7.0f * i, 160 + 3.0f * (count - i));
        page.rotate = 90 * (i % 4);
        page.square = 10 + static_cast<float>(i % 5) * 4;
        pages.push_back(page);
    }
    return pages;
}

PageRenderOptions BoxOptions(const std::wstring& outDir, int page) {
    PageRenderOptions options;
    options.outDir = outDir;
    options.page = page;
    options.width = 100;
    options.height = 100;
    return options;
}

TEST(RenderParallel, AllPagesAtOnceGiveThePicturesOfEachPageAlone) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"mixed.pdf");
    const int count = 13;
    WriteCornerPdf(pdf, MixedPages(count));

    const std::vector<std::wstring> together = PdfRenderPagesToPng(pdf, BoxOptions(folder.File(L"all"), 0));
    ASSERT_EQ(together.size(), static_cast<size_t>(count));
    for (int page = 1; page <= count; ++page) {
        const std::vector<std::wstring> alone = PdfRenderPagesToPng(pdf, BoxOptions(folder.File(L"one"), page));
        ASSERT_EQ(alone.size(), 1u);
        const Picture expected = LoadPicture(alone[0]);
        const Picture actual = LoadPicture(together[static_cast<size_t>(page - 1)]);
        EXPECT_EQ(actual.width, expected.width) << "page " << page;
        EXPECT_EQ(actual.height, expected.height) << "page " << page;
        EXPECT_TRUE(actual.rgb == expected.rgb) << "page " << page;
    }
}

TEST(RenderParallel, ReportsEveryPageOnceInPageOrder) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"mixed.pdf");
    const int count = 40;
    WriteCornerPdf(pdf, MixedPages(count));
    Reports reports;
    PageRenderOptions options = BoxOptions(folder.File(L"out"), 0);
    options.progress = [&](int total, int done) { reports.emplace_back(total, done); };
    ASSERT_EQ(PdfRenderPagesToPng(pdf, options).size(), static_cast<size_t>(count));
    Reports expected;
    for (int done = 0; done <= count; ++done)
        expected.emplace_back(count, done);
    EXPECT_EQ(reports, expected);
}

// Finished pictures in the folder (the temporary files of pictures in the making are hidden).
size_t FinishedPictures(const std::wstring& folder) {
    size_t count = 0;
    for (const std::wstring& name : ListFolder(folder))
        count += name.size() > 4 && name.compare(name.size() - 4, 4, L".png") == 0 ? 1 : 0;
    return count;
}

// The cancel comes from the progress report of the second page, however far the workers have got
// by then (on a busy machine they may have drawn every page before the report runs): what the
// test checks follows from that event alone, never from how fast anything ran.
TEST(RenderParallel, StopsWhenCancelled) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"long.pdf");
    const int count = 200;
    WriteCornerPdf(pdf, MixedPages(count));
    const std::wstring out = folder.File(L"out");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    Reports reports;
    size_t finishedAtCancel = 0;
    PageRenderOptions options = BoxOptions(out, 0);
    options.cancel = cancel;
    options.progress = [&](int total, int done) {
        reports.emplace_back(total, done);
        if (done == 2) {
            cancel->store(true);
            finishedAtCancel = FinishedPictures(out);
        }
    };
    EXPECT_TRUE(PdfRenderPagesToPng(pdf, options).empty());
    EXPECT_EQ(reports, (Reports{{count, 0}, {count, 1}, {count, 2}})) << "no report after the one that cancelled";
    // Each worker finishes the page in hand and takes no other.
    const size_t workers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    EXPECT_LE(FinishedPictures(out), finishedAtCancel + workers);
}

// The caller's report of the first page lasts until every page is drawn (a busy UI thread, a
// descheduled worker thread): the render still succeeds and reports each page once, in order.
TEST(RenderParallel, PagesFinishedDuringAReportAreReportedToo) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: pages are drawn one after the other, on the reporting thread";
    TempFolder folder;
    const std::wstring pdf = folder.File(L"long.pdf");
    const int count = 40;
    WriteCornerPdf(pdf, MixedPages(count));
    const std::wstring out = folder.File(L"out");
    Reports reports;
    bool allDrawnDuringTheReport = false;
    PageRenderOptions options = BoxOptions(out, 0);
    options.progress = [&](int total, int done) {
        reports.emplace_back(total, done);
        if (done != 1)
            return;
        // Waits for the event, not for a time; the bound only keeps a broken render from hanging.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FinishedPictures(out) < static_cast<size_t>(count) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        allDrawnDuringTheReport = FinishedPictures(out) == static_cast<size_t>(count);
    };
    EXPECT_EQ(PdfRenderPagesToPng(pdf, options).size(), static_cast<size_t>(count));
    EXPECT_TRUE(allDrawnDuringTheReport);
    Reports expected;
    for (int done = 0; done <= count; ++done)
        expected.emplace_back(count, done);
    EXPECT_EQ(reports, expected);
}

TEST(RenderParallel, CancelledBeforeTheStartDrawsNothing) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"mixed.pdf");
    WriteCornerPdf(pdf, MixedPages(6));
    for (int page : {0, 3}) {
        PageRenderOptions options = BoxOptions(folder.File(L"out"), page);
        options.cancel = std::make_shared<std::atomic<bool>>(true);
        EXPECT_TRUE(PdfRenderPagesToPng(pdf, options).empty()) << "page " << page;
    }
    EXPECT_TRUE(ListFolder(folder.File(L"out")).empty());
}

}  // namespace
