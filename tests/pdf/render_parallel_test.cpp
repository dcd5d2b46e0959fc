// Rendering every page at once spreads the pages over all cores; what comes out must not depend
// on that.

#include <atomic>
#include <memory>
#include <utility>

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

TEST(RenderParallel, StopsWhenCancelled) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"long.pdf");
    const int count = 200;
    WriteCornerPdf(pdf, MixedPages(count));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    Reports reports;
    PageRenderOptions options = BoxOptions(folder.File(L"out"), 0);
    options.cancel = cancel;
    options.progress = [&](int total, int done) {
        reports.emplace_back(total, done);
        if (done == 2)
            cancel->store(true);
    };
    EXPECT_TRUE(PdfRenderPagesToPng(pdf, options).empty());
    ASSERT_FALSE(reports.empty());
    EXPECT_LT(reports.back().second, count);
    // Workers finish the page in hand and take no other.
    EXPECT_LT(ListFolder(folder.File(L"out")).size(), static_cast<size_t>(count));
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
