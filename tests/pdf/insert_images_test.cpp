// Stamping pictures on pages: where they land (also on turned pages and after content that
// leaves a matrix set), what covers what, transparency, and the placements refused whole.

#include "pdf/ops/insert_images.h"

#include <gtest/gtest.h>

#include <ostream>

#include "app/text_util.h"
#include "pdf/mu/context.h"
#include "pdf/mu/error.h"
#include "layer_fixtures.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

// A PNG of `width` x `height` whose pixel (x, y) is `pixel(x, y)` as 0xAARRGGBB.
template <typename Pixel>
void WriteRgbaPng(const std::wstring& path, int width, int height, Pixel pixel) {
    // An RGB pixmap with one alpha channel (the last argument) and no separations, so each pixel
    // takes four bytes: red, green, blue, then alpha.
    const mu::Pixmap pixmap = mu::Own(fz_new_pixmap, fz_device_rgb(mu::Ctx()), width, height,
                                      static_cast<fz_separations*>(nullptr), 1);
    unsigned char* samples = fz_pixmap_samples(mu::Ctx(), pixmap.get());
    // Rows are addressed through the stride that MuPDF reports rather than through width * 4, so
    // any padding at the end of a row is skipped.
    const ptrdiff_t stride = fz_pixmap_stride(mu::Ctx(), pixmap.get());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned argb = pixel(x, y);
            // The top byte is alpha. For example, 0xFF0000FF gives alpha 255 and blue 255, while
            // 0x00FFFFFF gives alpha 0, so its white channels all premultiply to 0.
            const unsigned alpha = argb >> 24;
            unsigned char* at = samples + y * stride + x * 4;
            // Premultiplied, as MuPDF keeps pixmaps with alpha.
            at[0] = static_cast<unsigned char>(((argb >> 16) & 0xFF) * alpha / 255);
            at[1] = static_cast<unsigned char>(((argb >> 8) & 0xFF) * alpha / 255);
            at[2] = static_cast<unsigned char>((argb & 0xFF) * alpha / 255);
            at[3] = static_cast<unsigned char>(alpha);
        }
    }
    // fz_save_pixmap_as_png takes a narrow path, so the wide path is converted to UTF-8 first.
    const std::string utf8 = WideToUtf8(path);
    mu::Call(fz_save_pixmap_as_png, pixmap.get(), utf8.c_str());
}

// Each test gets its own TempFolder, and SetUp fills it with three pictures, so the folder
// listings in later tests can name every file in it.
class InsertImagesTest : public testing::Test {
protected:
    // A picture whose left half is blue and right half green: it shows which way is up.
    void SetUp() override {
        // These are solid 20 x 20 pictures with the colour given as 0xRRGGBB. They are used where
        // only which picture lies on top matters.
        WritePng(blue, 20, 20, 0x0000FF);
        WritePng(green, 20, 20, 0x00FF00);
        // A 40 x 20 opaque picture whose columns 0 to 19 are blue and columns 20 to 39 are green.
        WriteRgbaPng(halves, 40, 20, [](int x, int) { return x < 20 ? 0xFF0000FFu : 0xFF00FF00u; });
    }

    // This is declared before the paths below because members are initialised in order and each
    // path comes from folder.File.
    TempFolder folder;
    std::wstring input = folder.File(L"in.pdf");
    std::wstring output = folder.File(L"out.pdf");
    std::wstring blue = folder.File(L"blue.png");
    std::wstring green = folder.File(L"green.png");
    std::wstring halves = folder.File(L"halves.png");
};

TEST_F(InsertImagesTest, APictureFillsItsRectangleInPagePointsOverTheContent) {
    WriteCornerPdf(input, {FixturePage()});
    // The placement fields are the picture, the page number counted from 1, then x, y, width and
    // height in points. Here the rectangle runs from (50, 50) to (150, 100) of the render.
    ASSERT_TRUE(PdfInsertImages(input, {{halves, 1, 50, 50, 100, 50}}, output));
    const Picture page = RenderPage(output, 0);
    // Stretched to 100 x 50 whatever its own 2:1 proportions, over the red corner square.
    EXPECT_EQ(page.At(52, 52), Shade::Blue) << "drawn over the page's red square";
    EXPECT_EQ(page.At(98, 98), Shade::Blue);
    EXPECT_EQ(page.At(102, 52), Shade::Green);
    EXPECT_EQ(page.At(148, 98), Shade::Green);
    EXPECT_EQ(page.At(152, 75), Shade::White);
    EXPECT_EQ(page.At(100, 102), Shade::White);
    EXPECT_EQ(page.At(47, 52), Shade::Red) << "the page around it stays";
    EXPECT_EQ(page.At(100, 47), Shade::White);
    EXPECT_EQ(RenderPage(input, 0).At(100, 75), Shade::White) << "the input is never changed";
}

TEST_F(InsertImagesTest, PicturesLandUprightOnTurnedPagesAndAfterAMatrixLeftSet) {
    FixturePage turned;
    turned.rotate = 90;
    WriteCornerPdf(input, {turned});
    // This is the same placement as on an upright page. The checks expect the halves in the same
    // place on the viewed page, with blue still on the left.
    ASSERT_TRUE(PdfInsertImages(input, {{halves, 1, 50, 50, 100, 50}}, output));
    Picture page = RenderPage(output, 0);
    EXPECT_EQ(page.At(60, 75), Shade::Blue) << "the left half stays left on a /Rotate 90 page";
    EXPECT_EQ(page.At(140, 75), Shade::Green);
    EXPECT_EQ(page.At(100, 110), Shade::White);

    // Content that scales everything by 2 and never restores the state.
    WriteText(input, layertest::OnePagePdf("/MediaBox [0 0 300 300] /Contents 4 0 R",
                                           {layertest::StreamObject("", "2 0 0 2 0 0 cm 1 0 0 rg 0 0 10 10 re f")}));
    // If the picture were drawn under the page's leftover 2x scale, its 100-point width would span
    // 200 points. White at x 160 shows that it still ends at 150.
    ASSERT_TRUE(PdfInsertImages(input, {{halves, 1, 50, 50, 100, 50}}, output));
    page = RenderPage(output, 0);
    EXPECT_EQ(page.At(60, 75), Shade::Blue);
    EXPECT_EQ(page.At(140, 75), Shade::Green);
    EXPECT_EQ(page.At(160, 75), Shade::White);
    // The 10 x 10 red square, doubled to 20 x 20 at the page origin, appears near the bottom-left
    // of the 300-point render, so (5, 295) falls inside it.
    EXPECT_EQ(page.At(5, 295), Shade::Red) << "the page's own content is kept";
}

TEST_F(InsertImagesTest, TheLaterOfOverlappingPicturesIsOnTop) {
    WriteCornerPdf(input, {FixturePage(), FixturePage()});
    // On page 2, blue covers 100 to 200 and green covers 150 to 250 in both directions. Their
    // overlap is 150 to 200.
    ASSERT_TRUE(PdfInsertImages(input, {{blue, 2, 100, 100, 100, 100}, {green, 2, 150, 150, 100, 100}}, output));
    Picture page = RenderPage(output, 1);
    // (125, 125) lies only in blue, (175, 175) lies in both pictures, and (225, 225) lies only in
    // green.
    EXPECT_EQ(page.At(125, 125), Shade::Blue);
    EXPECT_EQ(page.At(175, 175), Shade::Green);
    EXPECT_EQ(page.At(225, 225), Shade::Green);
    EXPECT_EQ(RenderPage(output, 0).At(175, 175), Shade::White) << "page 1 untouched";

    // The same two placements in reverse order. Blue now comes last, so it covers the overlap.
    ASSERT_TRUE(PdfInsertImages(input, {{green, 2, 150, 150, 100, 100}, {blue, 2, 100, 100, 100, 100}}, output));
    page = RenderPage(output, 1);
    EXPECT_EQ(page.At(175, 175), Shade::Blue);
}

TEST_F(InsertImagesTest, ATransparentPictureLetsThePageShowThrough) {
    WriteCornerPdf(input, {FixturePage()});
    // Transparent but for a blue block in the middle, placed over the red corner square.
    const std::wstring signature = folder.File(L"signature.png");
    // A 30 x 30 picture whose block spans columns and rows 10 to 19. Every other pixel has alpha
    // 0.
    WriteRgbaPng(signature, 30, 30, [](int x, int y) {
        return x >= 10 && x < 20 && y >= 10 && y < 20 ? 0xFF0000FFu : 0x00FFFFFFu;
    });
    // Stretched to 60 x 60 at the origin, each picture pixel covers 2 points. The block lands at
    // 20 to 40, and the clear remainder lets the red square show at (5, 5) and (55, 55).
    ASSERT_TRUE(PdfInsertImages(input, {{signature, 1, 0, 0, 60, 60}}, output));
    const Picture page = RenderPage(output, 0);
    EXPECT_EQ(page.At(5, 5), Shade::Red);
    EXPECT_EQ(page.At(55, 55), Shade::Red);
    EXPECT_EQ(page.At(30, 30), Shade::Blue);
}

TEST_F(InsertImagesTest, TheLastPageTakesAPictureAndNoPlacementsGiveACopy) {
    WriteCornerPdf(input, {FixturePage(), SizedPage(300, 200)});
    ASSERT_TRUE(PdfInsertImages(input, {{blue, 2, 100, 100, 20, 20}}, output));
    // Page number 2 is render index 1, the 300 x 200 page.
    EXPECT_EQ(RenderPage(output, 1).At(110, 110), Shade::Blue);

    // With no placements at all, the call still succeeds and writes a copy with both pages and
    // their own sizes.
    ASSERT_TRUE(PdfInsertImages(input, {}, output));
    ASSERT_EQ(PageCount(output), 2);
    const fz_rect second = PageBounds(output, 1);
    EXPECT_FLOAT_EQ(second.x1 - second.x0, 300);
    EXPECT_EQ(RenderPage(output, 0).At(10, 10), Shade::Red);
    EXPECT_EQ(RenderPage(output, 1).At(290, 190), Shade::Black);
}

TEST_F(InsertImagesTest, PicturesAreStoredCompressed) {
    WriteCornerPdf(input, {FixturePage()});
    const std::wstring large = folder.File(L"large.png");
    WritePng(large, 500, 500, 0x00FF00);  // 750 000 bytes of pixels
    ASSERT_TRUE(PdfInsertImages(input, {{large, 1, 0, 0, 200, 200}}, output));
    // 60 000 bytes is far below the 750 000 bytes of raw pixels, so this only holds if the picture
    // is stored compressed.
    EXPECT_LT(ReadBytes(output).size(), 60000u);
    EXPECT_EQ(RenderPage(output, 0).At(100, 100), Shade::Green);
}

// One refused placement, with a name used for the test's name and for printing.
struct RefusedCase {
    const char* name;
    ImagePlacement placement;
};

// gtest calls PrintTo to show a parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Reuses the fixture's folder and pictures, with one RefusedCase for each instance.
class InsertImagesRefused : public InsertImagesTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(InsertImagesRefused, NothingIsWritten) {
    WriteCornerPdf(input, {FixturePage(), FixturePage()});
    WriteText(folder.File(L"text.png"), "not a picture");
    ImagePlacement placement = GetParam().placement;
    // The case gives a bare file name, which is made into a path inside this test's own folder.
    placement.imagePath = folder.File(placement.imagePath);
    // A good placement beside it is not stamped either: the output would lack the other.
    EXPECT_FALSE(PdfInsertImages(input, {{blue, 1, 10, 10, 20, 20}, placement}, output));
    // The listing is exactly the SetUp pictures plus in.pdf and text.png, so out.pdf was never
    // created.
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"blue.png", L"green.png", L"halves.png", L"in.pdf", L"text.png"}));
}

// Each case breaks one rule. Page numbers must run from 1 to the page count (2 here), the file
// must exist and be a picture, and width and height must be above zero.
INSTANTIATE_TEST_SUITE_P(
    Placements, InsertImagesRefused,
    testing::Values(RefusedCase{"PageZero", {L"green.png", 0, 10, 10, 20, 20}},
                    RefusedCase{"PagePastTheEnd", {L"green.png", 3, 10, 10, 20, 20}},
                    RefusedCase{"MissingPicture", {L"none.png", 1, 10, 10, 20, 20}},
                    RefusedCase{"NotAPicture", {L"text.png", 1, 10, 10, 20, 20}},
                    RefusedCase{"NoWidth", {L"green.png", 1, 10, 10, 0, 20}},
                    RefusedCase{"NegativeHeight", {L"green.png", 1, 10, 10, 20, -5}}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The first input is a PNG and the second does not exist. Neither call may leave an output file.
TEST_F(InsertImagesTest, AnInputThatIsNoPdfFails) {
    EXPECT_FALSE(PdfInsertImages(blue, {}, output));
    EXPECT_FALSE(PdfInsertImages(folder.File(L"missing.pdf"), {}, output));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"blue.png", L"green.png", L"halves.png"}));
}

}  // namespace
