// Page numbers on real pages: each page gets its own number, drawn over whatever the page shows,
// where the position says on the page as the user sees it (turned pages and offset crop boxes
// included), and upright.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf_test_support.h"
#include "tests/fixtures/page_text.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

// Where the page shows black: the number's glyphs (nothing else on the fixtures is black).
Box BlackBox(const Picture& picture) {
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) == Shade::Black) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}


// A page wholly covered by an opaque grey image, as a scanned page is, whose content leaves a
// doubled scale and a red fill behind.
void AddScannedPage(rawpdf::RawPdf& pdf, int image, const std::string& box, const std::string& more = "") {
    pdf.AddContentPage("q 400 0 0 400 0 0 cm /Im0 Do Q 2 0 0 2 0 0 cm 1 0 0 rg",
                       "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>", box, more);
}

int GreyImage(rawpdf::RawPdf& pdf) {
    return pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string(4, '\x90'));
}

class AddPageNumbersTest : public testing::Test {
protected:
    std::wstring Write(const rawpdf::RawPdf& pdf) {
        const std::wstring path = folder.File(L"input.pdf");
        pdf.Write(WideToUtf8(path));
        return path;
    }
    bool Number(const std::wstring& input, int position, int format, int margin) {
        return PdfAddPageNumbers(input, output, &position, &format, margin, margin, "china-ss");
    }

    TempFolder folder;
    std::wstring output = folder.File(L"out.pdf");
};

TEST_F(AddPageNumbersTest, EveryPageGetsItsOwnNumberOverAScannedPicture) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    for (int page = 0; page < 3; ++page)
        AddScannedPage(pdf, image, "0 0 400 300");
    const std::wstring input = Write(pdf);
    ASSERT_TRUE(BlackBox(RenderPage(input, 0)).Empty());

    ASSERT_TRUE(Number(input, 3, 1, 20));  // "1/3" at the bottom centre
    ASSERT_EQ(PageCount(output), 3);
    for (int index = 0; index < 3; ++index) {
        EXPECT_NE(pagetext::PageText(output, index).find(std::to_string(index + 1) + "/3"), std::string::npos)
            << "page " << index + 1 << ": " << pagetext::PageText(output, index);
        const Box box = BlackBox(RenderPage(output, index));
        ASSERT_FALSE(box.Empty()) << "the number shows over the picture on page " << index + 1;
        // Baseline 300 - 13.2 - 20 = 266 from the top, centred on 200.
        EXPECT_LE(box.y1, 268);
        EXPECT_GE(box.y0, 266 - 12);
        EXPECT_NEAR((box.x0 + box.x1) / 2.0, 200, 4);
        EXPECT_LT(box.Width(), 40) << "drawn at 11 points, not at the page's leftover doubled scale";
    }
}

TEST_F(AddPageNumbersTest, TurnedPageShowsTheNumberUprightWhereTheUserSeesIt) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    AddScannedPage(pdf, image, "0 0 400 300", "/Rotate 90");  // shown 300 wide, 400 high
    const std::wstring input = Write(pdf);

    ASSERT_TRUE(Number(input, 4, 3, 20));  // "第1页，共1页" at the bottom left
    const Picture picture = RenderPage(output, 0);
    ASSERT_EQ(picture.width, 300);
    const Box box = BlackBox(picture);
    ASSERT_FALSE(box.Empty());
    EXPECT_GT(box.Width(), 3 * box.Height()) << "one line read left to right";
    EXPECT_NEAR(box.x0, 20, 3);
    EXPECT_LE(box.y1, 400 - 13 - 20 + 3);
    EXPECT_GE(box.y0, 400 - 13 - 20 - 12);
}

TEST_F(AddPageNumbersTest, OffsetCropBoxPlacesTheNumberInTheVisibleArea) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    AddScannedPage(pdf, image, "0 0 400 400", "/CropBox [150 100 350 300]");  // shown 200 x 200
    const std::wstring input = Write(pdf);

    ASSERT_TRUE(Number(input, 2, 0, 10));  // "1" at the top right
    const Picture picture = RenderPage(output, 0);
    ASSERT_EQ(picture.width, 200);
    const Box box = BlackBox(picture);
    ASSERT_FALSE(box.Empty());
    // The text box of "1" is one em (11 points) wide and ends 10 points from the right edge.
    EXPECT_GE(box.x0, 200 - 10 - 11);
    EXPECT_LE(box.x1, 200 - 10);
    EXPECT_LE(box.y1, 11 + 3);
}

TEST_F(AddPageNumbersTest, MarginsPastThePageStillKeepTheNumberOnIt) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    AddScannedPage(pdf, image, "0 0 100 100");
    const std::wstring input = Write(pdf);
    for (int position = 0; position < 6; ++position) {
        ASSERT_TRUE(Number(input, position, 0, 500));
        EXPECT_FALSE(BlackBox(RenderPage(output, 0)).Empty()) << "position " << position;
        ASSERT_TRUE(Number(input, position, 0, 0));
        EXPECT_FALSE(BlackBox(RenderPage(output, 0)).Empty()) << "position " << position << " without margin";
    }
}

TEST_F(AddPageNumbersTest, AFontThatCannotBeInsertedFailsWithoutOutput) {
    WriteCornerPdf(folder.File(L"plain.pdf"), {FixturePage()});
    const int position = 3;
    const int format = 0;
    EXPECT_FALSE(PdfAddPageNumbers(folder.File(L"plain.pdf"), output, &position, &format, 0, 0, "no-such-font"));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"plain.pdf"}));
}

}  // namespace
