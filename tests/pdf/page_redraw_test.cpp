// Rotate, crop and organize: the pages are drawn afresh, so the tests render the outputs and
// look where the corner colours ended up.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/ops/crop_pages.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// The fixture page with /Rotate 90, so it is shown turned before any operation adds its own turn.
FixturePage Turned90() {
    FixturePage page;
    page.rotate = 90;
    return page;
}

// The media box is 595 x 842 like the default page but starts at (100, 200): results must not
// depend on where the box begins.
FixturePage OffOrigin() {
    FixturePage page;
    page.mediaBox = {100, 200, 695, 1042};
    return page;
}

struct Corners {
    Shade topLeft, topRight, bottomLeft, bottomRight;
};

// The corner colours of an untouched fixture page as rendered: red top left, green top right, blue
// bottom left, black bottom right.
const Corners kUpright = {Shade::Red, Shade::Green, Shade::Blue, Shade::Black};

// Checks the size of page `index` of `pdf` and the colours 15 points inside each corner.
void ExpectPage(const std::wstring& pdf, int index, float width, float height, Corners corners) {
    // The size is taken as x1 - x0 and y1 - y0, so a box that does not start at the origin still
    // compares by its size alone.
    const fz_rect bounds = PageBounds(pdf, index);
    EXPECT_FLOAT_EQ(bounds.x1 - bounds.x0, width);
    EXPECT_FLOAT_EQ(bounds.y1 - bounds.y0, height);
    const Picture picture = RenderPage(pdf, index);
    const int right = picture.width - 15;
    const int bottom = picture.height - 15;
    EXPECT_STREQ(ShadeName(picture.At(15, 15)), ShadeName(corners.topLeft));
    EXPECT_STREQ(ShadeName(picture.At(right, 15)), ShadeName(corners.topRight));
    EXPECT_STREQ(ShadeName(picture.At(15, bottom)), ShadeName(corners.bottomLeft));
    EXPECT_STREQ(ShadeName(picture.At(right, bottom)), ShadeName(corners.bottomRight));
    // The centre must stay white, so the corner marks have not been stretched over the page.
    EXPECT_STREQ(ShadeName(picture.At(picture.width / 2, picture.height / 2)), "white");
}

// A parameterised test over one input PDF written by the case and one output beside it.
template <typename Case>
class RedrawTest : public testing::TestWithParam<Case> {
protected:
    // Members are built in declaration order, so the folder must be declared before the two paths
    // it makes.
    TempFolder folder;
    std::wstring input = folder.File(L"in.pdf");
    std::wstring output = folder.File(L"out.pdf");
};

// `width` and `height` are the expected size after the turn. `corners` are the expected colours
// after it.
struct RotateCase {
    const char* name;
    FixturePage page;
    int quarterTurns;
    float width, height;
    Corners corners;
};

using RotatePages = RedrawTest<RotateCase>;

// Two pages are written so the test shows that every page is turned, not only the first.
TEST_P(RotatePages, TurnsEveryPageClockwise) {
    const RotateCase& c = GetParam();
    WriteCornerPdf(input, {c.page, c.page});
    ASSERT_TRUE(PdfRotatePages(input, output, c.quarterTurns));
    ASSERT_EQ(PageCount(output), 2);
    ExpectPage(output, 0, c.width, c.height, c.corners);
    ExpectPage(output, 1, c.width, c.height, c.corners);
    // Only the input and the output may remain in the folder after the call.
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"in.pdf", L"out.pdf"}));
}

// After one clockwise quarter turn, each corner shows what stood one corner anticlockwise: top
// left shows the old bottom left (blue), and top right shows the old top left (red).
const Corners kQuarter = {Shade::Blue, Shade::Red, Shade::Black, Shade::Green};
const Corners kHalf = {Shade::Black, Shade::Blue, Shade::Green, Shade::Red};
const Corners kThreeQuarters = {Shade::Green, Shade::Black, Shade::Red, Shade::Blue};

// Turn counts are taken modulo 4 into 0 to 3: -1 acts as 3, 5 as 1 and -6 as 2. A page already at
// /Rotate 90 plus one more turn ends half turned at 595 x 842.
const RotateCase kRotateCases[] = {
    {"QuarterTurnShowsTheLeftEdgeOnTop", FixturePage(), 1, 842, 595, kQuarter},
    {"HalfTurnIsUpsideDown", FixturePage(), 2, 595, 842, kHalf},
    {"ThreeQuartersShowTheRightEdgeOnTop", FixturePage(), 3, 842, 595, kThreeQuarters},
    {"NoTurnRedrawsAsIs", FixturePage(), 0, 595, 842, kUpright},
    {"MinusOneIsThree", FixturePage(), -1, 842, 595, kThreeQuarters},
    {"FiveIsOne", FixturePage(), 5, 842, 595, kQuarter},
    {"MinusSixIsTwo", FixturePage(), -6, 595, 842, kHalf},
    {"PageWithRotate90TurnsOnceMore", Turned90(), 1, 595, 842, kHalf},
    {"MediaBoxOffTheOrigin", OffOrigin(), 1, 842, 595, kQuarter},
};

INSTANTIATE_TEST_SUITE_P(Cases, RotatePages, testing::ValuesIn(kRotateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pixel of the rendered output and the colour expected there.
struct Sample {
    int x, y;
    Shade shade;
};

// `rect` is measured from the displayed page's top left corner, since {0, 0, 100, 100} keeps the
// red corner.
struct CropCase {
    const char* name;
    FixturePage page;
    CropRect rect;
    float width, height;
    std::vector<Sample> samples;
};

using CropPages = RedrawTest<CropCase>;

TEST_P(CropPages, KeepsTheRegionUpright) {
    const CropCase& c = GetParam();
    WriteCornerPdf(input, {c.page});
    ASSERT_TRUE(PdfCropPages(input, output, &c.rect));
    ASSERT_EQ(PageCount(output), 1);
    const fz_rect bounds = PageBounds(output, 0);
    EXPECT_FLOAT_EQ(bounds.x1 - bounds.x0, c.width);
    EXPECT_FLOAT_EQ(bounds.y1 - bounds.y0, c.height);
    const Picture picture = RenderPage(output, 0);
    for (const Sample& sample : c.samples)
        EXPECT_STREQ(ShadeName(picture.At(sample.x, sample.y)), ShadeName(sample.shade))
            << "at " << sample.x << "," << sample.y;
}

// A crop is clipped to the page: {500, 800, 700, 900} keeps 595 - 500 = 95 by 842 - 800 = 42.
// Output point (x, y) shows source point (x + 30, y + 40) in the second row. On the turned page
// the rectangle is in displayed coordinates, so its bottom right shows green.
const CropCase kCropCases[] = {
    {"TopLeftRegion", FixturePage(), {0, 0, 100, 100}, 100, 100,
     {{30, 30, Shade::Red}, {80, 80, Shade::White}, {80, 20, Shade::White}}},
    {"RegionStartsAtItsTopLeftCorner", FixturePage(), {30, 40, 130, 140}, 100, 100,
     {{10, 10, Shade::Red}, {25, 15, Shade::Red}, {35, 10, Shade::White}, {10, 25, Shade::White}}},
    {"InteriorRegionHasTheAskedSize", FixturePage(), {100, 100, 300, 400}, 200, 300,
     {{100, 150, Shade::White}}},
    {"BottomRightCorner", FixturePage(), {545, 792, 595, 842}, 50, 50, {{25, 25, Shade::Black}}},
    {"LargerThanThePageIsCutBack", FixturePage(), {0, 0, 1000, 1000}, 595, 842,
     {{15, 15, Shade::Red}, {580, 15, Shade::Green}, {15, 827, Shade::Blue}, {580, 827, Shade::Black}}},
    {"PartlyOutsideIsCutAtTheEdge", FixturePage(), {500, 800, 700, 900}, 95, 42,
     {{80, 30, Shade::Black}, {10, 10, Shade::White}}},
    {"MediaBoxOffTheOrigin", OffOrigin(), {0, 0, 100, 100}, 100, 100,
     {{30, 30, Shade::Red}, {80, 80, Shade::White}}},
    {"PageWithRotate90InDisplayedCoordinates", Turned90(), {742, 495, 842, 595}, 100, 100,
     {{70, 70, Shade::Green}, {20, 20, Shade::White}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CropPages, testing::ValuesIn(kCropCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCropCase {
    const char* name;
    CropRect rect;
};

using CropPagesRefused = RedrawTest<BadCropCase>;

// The input's second page is 200 x 200, so a rectangle that misses any page fails the whole call.
TEST_P(CropPagesRefused, FailsWithoutOutput) {
    WriteCornerPdf(input, {FixturePage(), SizedPage(200, 200)});
    EXPECT_FALSE(PdfCropPages(input, output, &GetParam().rect));
    EXPECT_EQ(folder.List(), std::vector<std::wstring>{L"in.pdf"});
}

// {300, 300, 400, 400} fits the 595 x 842 page but lies outside the 200 x 200 one.
const BadCropCase kBadCropCases[] = {
    {"OutsideEveryPage", {700, 900, 800, 1000}},
    {"OutsideTheSmallerPage", {300, 300, 400, 400}},
    {"EmptyWidth", {10, 10, 10, 50}},
    {"Inverted", {100, 100, 50, 50}},
    {"LeftOfThePage", {-100, 0, -10, 100}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CropPagesRefused, testing::ValuesIn(kBadCropCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null rectangle is refused, and nothing is written.
TEST(CropPagesNull, NoRectangleFails) {
    TempFolder folder;
    const std::wstring input = folder.File(L"in.pdf");
    WriteCornerPdf(input, {FixturePage()});
    EXPECT_FALSE(PdfCropPages(input, folder.File(L"out.pdf"), nullptr));
    EXPECT_EQ(folder.List(), std::vector<std::wstring>{L"in.pdf"});
}

// Two PDFs and an image; pages told apart by their sizes.
class OrganizePages : public testing::Test {
protected:
    // The pages are told apart by size. a.pdf holds 595 x 842 and 300 x 400, b.pdf holds 200 x
    // 200, 250 x 250 and 400 x 300, and c.png is one 40 x 20 green image.
    void SetUp() override {
        WriteCornerPdf(files[0], {FixturePage(), SizedPage(300, 400)});
        WriteCornerPdf(files[1], {SizedPage(200, 200), SizedPage(250, 250), SizedPage(400, 300)});
        WritePng(files[2], 40, 20, 0x00FF00);
    }

    // `fileIndex` indexes `files`, `pageIndex` counts from 0 within that file, and `quarterTurns`
    // follows the same modulo rule as rotation.
    static PageRecord Record(int fileIndex, int pageIndex, int quarterTurns = 0) {
        PageRecord record;
        record.fileIndex = fileIndex;
        record.pageIndex = pageIndex;
        record.quarterTurns = quarterTurns;
        return record;
    }

    // Declared before `files` and `output` because both are built from it.
    TempFolder folder;
    std::vector<std::wstring> files = {folder.File(L"a.pdf"), folder.File(L"b.pdf"),
                                       folder.File(L"c.png")};
    std::wstring output = folder.File(L"out.pdf");
};

// Record(1, 2) is b.pdf's 400 x 300 page. It is listed first and last, so one source page may
// appear twice. -1 turns act as three quarters.
TEST_F(OrganizePages, WritesTheListInOrderWithTurns) {
    ASSERT_TRUE(PdfOrganizePages(output, files,
                                 {Record(1, 2), Record(0, 0, 1), Record(2, 0, 2), Record(0, 0, -1),
                                  Record(1, 2)}));
    ASSERT_EQ(PageCount(output), 5);
    ExpectPage(output, 0, 400, 300, kUpright);
    ExpectPage(output, 1, 842, 595, kQuarter);
    ExpectPage(output, 3, 842, 595, kThreeQuarters);
    ExpectPage(output, 4, 400, 300, kUpright);
    // The image page must keep the size the PNG has when it is opened as a document, even after a
    // half turn.
    const fz_rect image = PageBounds(files[2], 0);
    const fz_rect page = PageBounds(output, 2);
    EXPECT_FLOAT_EQ(page.x1 - page.x0, image.x1 - image.x0);
    EXPECT_FLOAT_EQ(page.y1 - page.y0, image.y1 - image.y0);
    const Picture picture = RenderPage(output, 2, 4);
    EXPECT_EQ(picture.At(picture.width / 2, picture.height / 2), Shade::Green);
}

struct BadRecordCase {
    const char* name;
    int fileIndex;
    int pageIndex;
};

// Reuses the fixture's three files and adds a bad record to each run.
class OrganizePagesRefused : public OrganizePages,
                             public testing::WithParamInterface<BadRecordCase> {};

// The bad record comes second, after a page was already written: nothing may remain.
TEST_P(OrganizePagesRefused, FailsWithoutOutput) {
    EXPECT_FALSE(PdfOrganizePages(output, files,
                                  {Record(0, 0), Record(GetParam().fileIndex, GetParam().pageIndex)}));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"a.pdf", L"b.pdf", L"c.png"}));
}

// a.pdf has two pages, so page index 2 is past it. The PNG has a single page.
const BadRecordCase kBadRecordCases[] = {
    {"FileIndexPastTheList", 3, 0},
    {"NegativeFileIndex", -1, 0},
    {"PageIndexPastTheFile", 0, 2},
    {"NegativePageIndex", 1, -1},
    {"SecondPageOfAnImage", 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, OrganizePagesRefused, testing::ValuesIn(kBadRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrganizePages, EmptyListFails) {
    EXPECT_FALSE(PdfOrganizePages(output, files, {}));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"a.pdf", L"b.pdf", L"c.png"}));
}

// The extra file is listed but no record uses it. The call still fails, so every listed file must
// open.
TEST_F(OrganizePages, UnreadableFileFails) {
    files.push_back(folder.File(L"missing.pdf"));
    EXPECT_FALSE(PdfOrganizePages(output, files, {Record(0, 0)}));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"a.pdf", L"b.pdf", L"c.png"}));
}

// Redrawing gives each page its own copy of every image it draws: the output still stores an
// image the pages share once, as the input does. The image's samples are noise, which no
// compression shrinks, so a copy per page shows in the size.
constexpr int kSharingPages = 20;

// Twenty pages, each drawing object 4, a 100 x 100 RGB image of 30000 noise bytes. Object numbers
// are list index + 1. A fixed seed makes the bytes the same on every run.
std::string SharedNoisePdf() {
    constexpr int kSide = 100;
    std::string samples(static_cast<size_t>(kSide * kSide * 3), '\0');
    uint32_t state = 12345;
    for (char& sample : samples) {
        state = state * 1664525u + 1013904223u;
        // Only the top byte of each state is kept.
        sample = static_cast<char>(state >> 24);
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Length 32 >>\nstream\nq 200 0 0 200 0 0 cm /Im0 Do Q\n\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length " + std::to_string(samples.size()) + " >>\nstream\n" + samples +
            "\nendstream"};
    std::string kids;
    for (int i = 0; i < kSharingPages; ++i) {
        kids += std::to_string(5 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R "
                          "/Resources << /XObject << /Im0 4 0 R >> >> >>");
    }
    // The kids list is known only after the loop, so object 2 is filled last.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kSharingPages) + " >>";
    return rawpdf::FileFromObjects(objects);
}

struct RedrawCase {
    const char* name;
    std::function<bool(const std::wstring& input, const std::wstring& output)> run;
};

class RedrawnSharedImage : public testing::TestWithParam<RedrawCase> {};

TEST_P(RedrawnSharedImage, IsStoredOnce) {
    TempFolder folder;
    const std::wstring input = folder.File(L"in.pdf");
    const std::wstring output = folder.File(L"out.pdf");
    WriteText(input, SharedNoisePdf());
    ASSERT_TRUE(GetParam().run(input, output));
    ASSERT_EQ(PageCount(output), kSharingPages);
    // One copy per page would store about 20 x 30000 bytes, far above twice the input's size.
    EXPECT_LT(ReadBytes(output).size(), 2 * ReadBytes(input).size());
}

// A rectangle well inside each 200 x 200 page.
const CropRect kInnerRegion = {20, 20, 180, 180};

const RedrawCase kRedrawCases[] = {
    {"Rotate", [](const std::wstring& in, const std::wstring& out) { return PdfRotatePages(in, out, 1); }},
    {"Crop", [](const std::wstring& in, const std::wstring& out) { return PdfCropPages(in, out, &kInnerRegion); }},
    {"Organize",
     [](const std::wstring& in, const std::wstring& out) {
         // Only `pageIndex` is set, so each page of the one input is taken once, in order.
         std::vector<PageRecord> pages(kSharingPages);
         for (int index = 0; index < kSharingPages; ++index)
             pages[static_cast<size_t>(index)].pageIndex = index;
         return PdfOrganizePages(out, {in}, pages);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RedrawnSharedImage, testing::ValuesIn(kRedrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
