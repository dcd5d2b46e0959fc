/*
 * Checks PdfRenderPagesToPng: which PNG files it writes and returns, how their names carry the
 * page and the requested size or scale, the (total, done) progress it reports, and the pictures'
 * sizes and content. Options builds a PageRenderOptions, where zero width, height and scale leave
 * them unset, and cases record progress through a callback. RenderReuse first starts the
 * application context on a temporary data folder, so a per-document cache folder exists, and shows
 * that pictures in that cache are reused while a folder the caller names is always rendered again.
 */
#include "pdf/ops/render_pages.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "app/app_context.h"
#include "app/data_paths.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

using Reports = std::vector<std::pair<int, int>>;

PageRenderOptions Options(const std::wstring& outDir, int page, int width = 0, int height = 0,
                          float scale = 0) {
    PageRenderOptions options;
    options.outDir = outDir;
    options.page = page;
    options.width = width;
    options.height = height;
    options.scale = scale;
    return options;
}

struct NamingCase {
    const char* name;
    int page;
    int width;
    int height;
    float scale;
    std::vector<std::wstring> files;
    Reports reports;
    int pictureWidth;  // of the first picture, at most one pixel off
    int pictureHeight;
};

class RenderNaming : public testing::TestWithParam<NamingCase> {};

TEST_P(RenderNaming, WritesNamedPicturesOfTheExpectedSize) {
    const NamingCase& c = GetParam();
    TempFolder folder;
    const std::wstring pdf = folder.File(L"three.pdf");
    WriteCornerPdf(pdf, {SizedPage(595, 842), SizedPage(595, 842), SizedPage(595, 842)});
    const std::wstring outDir = folder.File(L"pictures");

    // Collects each progress call in order, to compare with the case's list.
    Reports reports;
    PageRenderOptions options = Options(outDir, c.page, c.width, c.height, c.scale);
    options.progress = [&](int total, int done) { reports.emplace_back(total, done); };
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(pdf, options);

    std::vector<std::wstring> expected;
    for (const std::wstring& name : c.files)
        expected.push_back(outDir + L"/" + name);
    EXPECT_EQ(pictures, expected);
    EXPECT_EQ(reports, c.reports);
    std::vector<std::wstring> written = c.files;
    std::sort(written.begin(), written.end());
    // ListFolder is compared with the sorted names, so no file beyond the returned ones may be
    // written.
    EXPECT_EQ(ListFolder(outDir), written);
    if (!pictures.empty()) {
        const Picture picture = LoadPicture(pictures.front());
        EXPECT_NEAR(picture.width, c.pictureWidth, 1);
        EXPECT_NEAR(picture.height, c.pictureHeight, 1);
        EXPECT_EQ(picture.At(10, 10), Shade::Red);
    }
}

// Page 0 renders every page. Pages are 595 by 842 points, fitted keeping their shape: an 800 box
// gives 800/842 ≈ 0.95, so 565 by 800; a 400 box gives 283 by 400. Width 400 alone gives 400 by
// 566, height 421 alone 298 by 421, and scale 1.5 gives 893 by 1263. A box wins over a scale, and
// negative values act as unset. Out-of-range pages give no files and no progress.
const NamingCase kNamingCases[] = {
    {"AllPagesInABox", 0, 800, 800, 0, {L"1-800-800.png", L"2-800-800.png", L"3-800-800.png"},
     {{3, 0}, {3, 1}, {3, 2}, {3, 3}}, 565, 800},
    {"PortraitLimitedByHeight", 1, 400, 400, 0, {L"1-400-400.png"}, {{1, 0}, {1, 1}}, 283, 400},
    {"WidthOnly", 1, 400, 0, 0, {L"1-400-0.png"}, {{1, 0}, {1, 1}}, 400, 566},
    {"HeightOnly", 3, 0, 421, 0, {L"3-0-421.png"}, {{1, 0}, {1, 1}}, 298, 421},
    {"BoxBeatsScale", 1, 400, 400, 2.0f, {L"1-400-400.png"}, {{1, 0}, {1, 1}}, 283, 400},
    {"SinglePageAtOnePixelPerPoint", 2, 0, 0, 0, {L"2.png"}, {{1, 0}, {1, 1}}, 595, 842},
    {"ScaleInTheName", 2, 0, 0, 1.5f, {L"2-1.500000.png"}, {{1, 0}, {1, 1}}, 893, 1263},
    {"NegativeScaleIsOne", 1, -5, 0, -2.0f, {L"1.png"}, {{1, 0}, {1, 1}}, 595, 842},
    {"PageBeyondTheEnd", 5, 800, 800, 0, {}, {}, 0, 0},
    {"NegativePage", -1, 0, 0, 0, {}, {}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RenderNaming, testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderPages, ImageFileRendersAsOnePage) {
    TempFolder folder;
    const std::wstring png = folder.File(L"green.png");
    // A 40 by 20 green PNG, not a PDF, is opened as a one-page document.
    WritePng(png, 40, 20, 0x00FF00);
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(png, Options(folder.File(L"out"), 0));
    ASSERT_EQ(pictures.size(), 1u);
    const Picture picture = LoadPicture(pictures[0]);
    EXPECT_EQ(picture.At(picture.width / 2, picture.height / 2), Shade::Green);
}

TEST(RenderPages, PageWithRotateShowsTurned) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"turned.pdf");
    FixturePage page;
    page.rotate = 90;
    WriteCornerPdf(pdf, {page});
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(pdf, Options(folder.File(L"out"), 1));
    ASSERT_EQ(pictures.size(), 1u);
    const Picture picture = LoadPicture(pictures[0]);
    // The 90-degree /Rotate swaps the sides of the 595 by 842 page.
    EXPECT_EQ(picture.width, 842);
    EXPECT_EQ(picture.height, 595);
    EXPECT_EQ(picture.At(10, 10), Shade::Blue);  // the bottom-left corner turned to the top
}

TEST(RenderPages, MissingDocumentGivesNothing) {
    TempFolder folder;
    Reports reports;
    PageRenderOptions options = Options(folder.File(L"out"), 0);
    options.progress = [&](int total, int done) { reports.emplace_back(total, done); };
    EXPECT_TRUE(PdfRenderPagesToPng(folder.File(L"missing.pdf"), options).empty());
    EXPECT_TRUE(reports.empty());
}

TEST(RenderPages, EmptyOutputFolderGivesNothing) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"one.pdf");
    WriteCornerPdf(pdf, {FixturePage()});
    // An empty output folder makes the call return no pictures.
    EXPECT_TRUE(PdfRenderPagesToPng(pdf, Options(L"", 1)).empty());
}

TEST(RenderPages, CreatesMissingFolders) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"one.pdf");
    WriteCornerPdf(pdf, {FixturePage()});
    const std::wstring outDir = folder.File(L"a/b/c");
    // Every missing level of a/b/c is created before the picture is written.
    EXPECT_EQ(PdfRenderPagesToPng(pdf, Options(outDir, 1)), std::vector<std::wstring>{outDir + L"/1.png"});
}

// The page-image cache keeps what is there; a folder the user picked always gets fresh pictures.
class RenderReuse : public testing::Test {
protected:
    // The context must start before GetFileCacheFolder can give a folder. It is given a fixed
    // value for the address callback, with logging and curl off.
    void SetUp() override {
        AppContextEnvironment environment;
        environment.dataFolder = dataFolder.Path();
        environment.macAddress = [](std::string& text) {
            text = "02-00-00-00-00-01";
            return true;
        };
        environment.initLogger = false;
        environment.initCurl = false;
        ASSERT_TRUE(CAppContext::Instance().Init(environment));
        pdf = documents.File(L"corners.pdf");
        WriteCornerPdf(pdf, {FixturePage(), FixturePage()});
    }

    // Renders page 1 into `outDir`, swaps the picture for a green one, renders again and tells
    // what the second call left in the picture's place.
    Shade SecondRenderOver(const std::wstring& outDir) {
        const std::vector<std::wstring> first = PdfRenderPagesToPng(pdf, Options(outDir, 1, 400, 400));
        EXPECT_EQ(first.size(), 1u);
        if (first.empty())
            return Shade::Other;
        // An 8 by 8 green picture stands in for the first render, so a reused file reads green at
        // (1, 1).
        WritePng(first[0], 8, 8, 0x00FF00);
        const std::vector<std::wstring> second = PdfRenderPagesToPng(pdf, Options(outDir, 1, 400, 400));
        EXPECT_EQ(second, first);
        return LoadPicture(first[0]).At(1, 1);
    }

    TempFolder dataFolder;
    TempFolder documents;
    std::wstring pdf;
};

TEST_F(RenderReuse, CachedPictureIsUsedAgain) {
    const std::wstring cache = GetFileCacheFolder(pdf);
    ASSERT_FALSE(cache.empty());
    EXPECT_EQ(SecondRenderOver(cache), Shade::Green);
}

TEST_F(RenderReuse, UserFolderGetsAFreshPicture) {
    EXPECT_EQ(SecondRenderOver(documents.File(L"chosen")), Shade::Red);
}

TEST_F(RenderReuse, CacheHoldsOnlyFinishedPictures) {
    const std::wstring cache = GetFileCacheFolder(pdf);
    // Page 0 renders both pages into the cache. Only the two finished pictures may be left there.
    ASSERT_EQ(PdfRenderPagesToPng(pdf, Options(cache, 0, 800, 800)).size(), 2u);
    EXPECT_EQ(ListFolder(cache), (std::vector<std::wstring>{L"1-800-800.png", L"2-800-800.png"}));
}

}  // namespace
