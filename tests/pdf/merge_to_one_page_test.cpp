// Several pages per sheet: sheet sizes, the order of the cells (checked by rendering each cell),
// pictures and pages fitted and centred, turned and annotated pages, what is copied once, and the
// refusals that leave no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/static_tables.h"
#include "app/text_util.h"
#include "pdf/ops/merge_to_one_page.h"
#include "sheet_fixtures.h"

namespace {

using pdftest::Shade;

// Index of A4 in kPaperSizes: the size case with paper 4 expects 595 x 842.
constexpr size_t kA4 = 4;

// Orientation 2 is portrait and 1 is landscape, as the size cases show. kPaperSizes.at throws
// std::out_of_range for an index past the table.
NUpOptions Grid(int rows, int cols, int orientation = 2, size_t paper = kA4) {
    NUpOptions options;
    options.orientation = orientation;
    options.paper = &kPaperSizes.at(paper);
    options.rows = rows;
    options.cols = cols;
    return options;
}

// Each test gets a fresh temporary folder, and every sheet operation writes sheets.pdf in it.
class MergeToOnePageTest : public ::testing::Test {
protected:
    std::wstring File(const std::wstring& name) const { return folder.File(name); }
    std::wstring Output() const { return File(L"sheets.pdf"); }

    pdftest::TempFolder folder;
};

// Paper index, orientation, and the sheet size expected in whole points.
struct SizeCase {
    const char* name;
    size_t paper;
    int orientation;
    int width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SheetSizeTest : public ::testing::TestWithParam<SizeCase> {};

// A4 is 210 x 297 mm, which is 595.3 x 841.9 points and rounds to 595 x 842. The postcard case
// shows that portrait keeps that paper wider than it is high.
TEST_P(SheetSizeTest, MillimetresRoundToWholePoints) {
    const SizeCase& c = GetParam();
    const SheetSize size = NUpSheetSize(Grid(1, 1, c.orientation, c.paper));
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetSizeTest,
                         ::testing::Values(SizeCase{"A4Portrait", 4, 2, 595, 842}, SizeCase{"A4Landscape", 4, 1, 842, 595},
                                           SizeCase{"LetterPortrait", 11, 2, 612, 791},
                                           SizeCase{"A3Portrait", 3, 2, 842, 1191},
                                           SizeCase{"PostcardIsWideInPortrait", 18, 2, 420, 298}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs of 4 and 3 pages, 2 x 3 on A4 portrait: sheet 1 holds 1-3 of the first input in its top
// row, its page 4 and pages 1-2 of the second below; sheet 2 holds page 3 of the second alone.
TEST_F(MergeToOnePageTest, CellsFollowEachOtherAcrossInputs) {
    // From the expected cells below: the first input's pages carry the numbers 1 to 4, and the
    // second's carry 5 to 7.
    pdftest::WriteText(File(L"first.pdf"), sheettest::NumberedPdf(4, 1));
    pdftest::WriteText(File(L"second.pdf"), sheettest::NumberedPdf(3, 5));
    std::vector<std::pair<int, int>> reports;
    NUpOptions options = Grid(2, 3);
    options.progress = [&reports](int total, int done) { reports.emplace_back(total, done); };
    ASSERT_TRUE(PdfMergeToOnePage({File(L"first.pdf"), File(L"second.pdf")}, Output(), options));

    // Seven pages at six cells a sheet need two sheets, both A4 portrait.
    ASSERT_EQ(pdftest::PageCount(Output()), 2);
    for (int sheet = 0; sheet < 2; ++sheet) {
        const fz_rect bounds = pdftest::PageBounds(Output(), sheet);
        EXPECT_EQ(bounds.x1 - bounds.x0, 595);
        EXPECT_EQ(bounds.y1 - bounds.y0, 842);
    }
    // Cell centres: columns at 99, 297, 496; rows at 210 and 631.
    const int xs[] = {99, 297, 496};
    const int ys[] = {210, 631};
    const int expected[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 0, 0, 0, 0, 0}};
    for (int sheet = 0; sheet < 2; ++sheet) {
        const pdftest::Picture picture = pdftest::RenderPage(Output(), sheet);
        for (int cell = 0; cell < 6; ++cell) {
            // cell % 3 is the column and cell / 3 the row, so cells fill each row left to right. A
            // cell is 595/3 = 198.3 wide and 842/2 = 421 high, and each probe sits at its centre.
            // NumberAt gives 0 for an empty cell.
            EXPECT_EQ(sheettest::NumberAt(picture, xs[cell % 3], ys[cell / 3]), expected[sheet][cell])
                << "sheet " << sheet + 1 << " cell " << cell;
        }
    }
    // One report per placed page with a total of 7, starting at (7, 0): cells are counted across
    // inputs, not per sheet.
    std::vector<std::pair<int, int>> counted = {{7, 0}};
    for (int done = 1; done <= 7; ++done)
        counted.emplace_back(7, done);
    EXPECT_EQ(reports, counted);
}

TEST_F(MergeToOnePageTest, PicturesAreFittedIntoTheirCellsAndCentred) {
    pdftest::WritePng(File(L"red.png"), 200, 100, 0xFF0000);
    pdftest::WritePng(File(L"green.png"), 100, 300, 0x00FF00);
    pdftest::WritePng(File(L"blue.png"), 200, 100, 0x0000FF);
    // Two cells a sheet and three pictures: red and green share sheet 1, and blue is alone on
    // sheet 2.
    ASSERT_TRUE(PdfMergeToOnePage({File(L"red.png"), File(L"green.png"), File(L"blue.png")}, Output(), Grid(1, 2)));
    ASSERT_EQ(pdftest::PageCount(Output()), 2);

    // Cells of 297.5 x 842. A 2:1 picture is 297.5 x 148.75, its top at 346.6; a 1:3 picture
    // fills the height, 280.7 wide, its left edge at 297.5 + 8.4.
    const pdftest::Picture first = pdftest::RenderPage(Output(), 0);
    // The red picture's top is at 346.6 and its bottom at 346.6 + 148.75 = 495.4, so y 340 and 500
    // are white and y 352 red. It spans the full cell width, so x 4 is red. Green spans 305.9 to
    // 586.6, so x 300 and 592 are white, and at full height y 4 and 838 are green.
    EXPECT_EQ(first.At(148, 340), Shade::White);
    EXPECT_EQ(first.At(148, 352), Shade::Red);
    EXPECT_EQ(first.At(4, 421), Shade::Red);
    EXPECT_EQ(first.At(148, 500), Shade::White);
    EXPECT_EQ(first.At(300, 421), Shade::White);
    EXPECT_EQ(first.At(310, 421), Shade::Green);
    EXPECT_EQ(first.At(446, 4), Shade::Green);
    EXPECT_EQ(first.At(446, 838), Shade::Green);
    EXPECT_EQ(first.At(592, 421), Shade::White);
    const pdftest::Picture second = pdftest::RenderPage(Output(), 1);
    EXPECT_EQ(second.At(148, 421), Shade::Blue);
    EXPECT_EQ(second.At(446, 421), Shade::White) << "the last sheet is partly empty";
}

TEST_F(MergeToOnePageTest, LandscapePageInAPortraitCellIsCentred) {
    // One landscape page, numbered 3, in a single portrait cell: it is scaled by 595/842 to fill
    // the width.
    pdftest::WriteText(File(L"wide.pdf"), sheettest::NumberedPdf(1, 3, 842, 595));
    ASSERT_TRUE(PdfMergeToOnePage({File(L"wide.pdf")}, Output(), Grid(1, 1)));
    // 595 wide, 420.3 high, from 210.8 to 631.2.
    const pdftest::Picture picture = pdftest::RenderPage(Output(), 0);
    // The rows at 205 and 637 fall just outside the page's band and 216 and 626 just inside. x 2
    // and 592 show it fills the sheet's width.
    EXPECT_EQ(sheettest::NumberAt(picture, 297, 205), 0);
    EXPECT_EQ(sheettest::NumberAt(picture, 297, 216), 3);
    EXPECT_EQ(sheettest::NumberAt(picture, 2, 421), 3);
    EXPECT_EQ(sheettest::NumberAt(picture, 592, 421), 3);
    EXPECT_EQ(sheettest::NumberAt(picture, 297, 626), 3);
    EXPECT_EQ(sheettest::NumberAt(picture, 297, 637), 0);
}

TEST_F(MergeToOnePageTest, TurnedPageIsShownUpright) {
    // Turned 90 degrees, the 400 x 600 page shows as 600 x 400. Its own rendering is the reference
    // for the colours each sheet point must have.
    pdftest::FixturePage page = pdftest::SizedPage(400, 600);
    page.rotate = 90;
    page.square = 80;
    pdftest::WriteCornerPdf(File(L"turned.pdf"), {page});
    const pdftest::Picture shown = pdftest::RenderPage(File(L"turned.pdf"), 0);  // 600 x 400 as shown
    ASSERT_TRUE(PdfMergeToOnePage({File(L"turned.pdf")}, Output(), Grid(1, 1, 1)));  // A4 landscape
    // 842 x 595 sheet: the page is scaled by 1.403 to 842 x 561.3, 16.8 points from the top.
    const pdftest::Picture picture = pdftest::RenderPage(Output(), 0);
    for (const auto& [sx, sy] : {std::pair{20, 20}, {580, 20}, {20, 380}, {580, 380}}) {
        // The scale is 842/600 = 1.403. The shown height 400 × 1.403 = 561.3 leaves (595 −
        // 561.3)/2 = 16.8 above. Each probe in the shown page maps by that scale and offset, so
        // matching shades at all four corners prove the page was turned upright, not squeezed.
        const int x = static_cast<int>(sx * 842.0 / 600);
        const int y = static_cast<int>(16.8 + sy * 842.0 / 600);
        EXPECT_EQ(picture.At(x, y), shown.At(sx, sy)) << "corner " << sx << "," << sy;
    }
}

TEST_F(MergeToOnePageTest, AnnotationThatPrintsIsInItsCell) {
    pdftest::WriteText(File(L"invoice.pdf"), sheettest::AnnotatedPdf(true));
    pdftest::WriteText(File(L"seal-only.pdf"), sheettest::AnnotatedPdf(false));
    ASSERT_TRUE(PdfMergeToOnePage({File(L"invoice.pdf"), File(L"seal-only.pdf")}, Output(), Grid(1, 2)));
    // Each 400 x 400 page becomes 297.5 x 297.5, its top at 272.25: the seal's centre
    // (300, 100 from the top) lands at 223, 346.6 in the first cell.
    const pdftest::Picture picture = pdftest::RenderPage(Output(), 0);
    // The scale is 297.5/400 = 0.74375: x 300 maps to 223.1, and y 100 maps to 272.25 + 74.4 =
    // 346.6. The second cell starts 297.5 further right, and 297 is used to stay inside it.
    EXPECT_EQ(picture.At(223, 347), Shade::Green);
    EXPECT_EQ(picture.At(223 + 297, 347), Shade::Green) << "a page of annotations alone";
    EXPECT_EQ(picture.At(74, 347), Shade::White) << "the annotation that does not print";
}

TEST_F(MergeToOnePageTest, WhatPagesShareIsCopiedOncePerInput) {
    // 4 + 3 pages and one picture make 8 cells, two 2 x 2 sheets. Exactly three image objects
    // means each input's shared image is stored once, however many cells draw it.
    pdftest::WriteSharedImagePdf(File(L"a.pdf"), 4);
    pdftest::WriteSharedImagePdf(File(L"b.pdf"), 3);
    pdftest::WritePng(File(L"logo.png"), 40, 40, 0xFF0000);
    ASSERT_TRUE(PdfMergeToOnePage({File(L"a.pdf"), File(L"b.pdf"), File(L"logo.png")}, Output(), Grid(2, 2)));
    EXPECT_EQ(pdftest::PageCount(Output()), 2);
    EXPECT_EQ(sheettest::CountImageObjects(Output()), 3) << "one per input";
}

TEST_F(MergeToOnePageTest, PicturesAreStoredCompressed) {
    pdftest::WritePng(File(L"plain.png"), 400, 400, 0x0000FF);
    ASSERT_TRUE(PdfMergeToOnePage({File(L"plain.png")}, Output(), Grid(1, 1)));
    // Raw 8-bit RGB samples of a 400 x 400 picture would be 480000 bytes, so staying under 20000
    // shows the picture is stored compressed.
    EXPECT_LT(std::filesystem::file_size(WideToUtf8(Output())), 20000u) << "400 x 400 samples of one colour";
}

// ---- refusals

struct RefusalCase {
    // rows and cols go straight into Grid. noPaper clears the paper pointer, and outputIsInput
    // makes good.pdf the output.
    const char* name;
    std::vector<std::wstring> inputs;  // in the test folder; see the fixture below
    int rows, cols;
    bool noPaper;
    bool outputIsInput;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MergeToOnePageRefused : public MergeToOnePageTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MergeToOnePageRefused, FailsWithoutWriting) {
    const RefusalCase& c = GetParam();
    // Written fresh for every case: a two-page PDF, a file with only a header, a PDF with a user
    // password, and text named .png.
    pdftest::WriteText(File(L"good.pdf"), sheettest::NumberedPdf(2));
    pdftest::WriteText(File(L"broken.pdf"), "%PDF-1.4 nothing else");
    pdftest::WriteCornerPdf(File(L"locked.pdf"), {pdftest::SizedPage(200, 200)}, pdftest::Encryption{"user", "owner"});
    pdftest::WriteText(File(L"text.png"), "not a picture");
    std::vector<std::wstring> inputs;
    for (const std::wstring& name : c.inputs)
        inputs.push_back(File(name));
    NUpOptions options = Grid(c.rows, c.cols);
    if (c.noPaper)
        options.paper = nullptr;
    int reports = 0;
    options.progress = [&reports](int, int) { ++reports; };
    const std::wstring output = c.outputIsInput ? File(L"good.pdf") : Output();
    // good.pdf's bytes are taken before the call, so OutputIsAnInput can show the input was not
    // overwritten.
    const std::string before = pdftest::ReadBytes(File(L"good.pdf"));

    EXPECT_FALSE(PdfMergeToOnePage(inputs, output, options));
    // In every case sheets.pdf must not exist, good.pdf must be byte for byte as before, and no
    // .tmp file may be left in the folder.
    EXPECT_FALSE(std::filesystem::exists(WideToUtf8(Output())));
    EXPECT_EQ(pdftest::ReadBytes(File(L"good.pdf")), before);
    for (const std::wstring& name : folder.List()) {
        EXPECT_EQ(name.find(L".tmp"), std::wstring::npos) << "no temporary file is left";
    }
    // Only when the bad picture is the one refused may progress have been reported first. Every
    // other case must fail before any cell is placed.
    if (c.name != std::string("PictureThatIsNoPicture")) {
        EXPECT_EQ(reports, 0) << "inputs are checked before any cell is placed";
    }
}

// Each case breaks one rule: rows or columns of zero or less, no inputs, no paper, an input that
// cannot be read, opened, found or decoded, or an output path that is also an input.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeToOnePageRefused,
    ::testing::Values(RefusalCase{"NoRows", {L"good.pdf"}, 0, 2, false, false},
                      RefusalCase{"NoColumns", {L"good.pdf"}, 2, 0, false, false},
                      RefusalCase{"NegativeRows", {L"good.pdf"}, -1, 2, false, false},
                      RefusalCase{"EmptyList", {}, 2, 2, false, false},
                      RefusalCase{"NoPaper", {L"good.pdf"}, 2, 2, true, false},
                      RefusalCase{"UnreadableInput", {L"good.pdf", L"broken.pdf"}, 2, 2, false, false},
                      RefusalCase{"LockedInput", {L"good.pdf", L"locked.pdf"}, 2, 2, false, false},
                      RefusalCase{"MissingInput", {L"good.pdf", L"missing.pdf"}, 2, 2, false, false},
                      RefusalCase{"PictureThatIsNoPicture", {L"good.pdf", L"text.png"}, 2, 2, false, false},
                      RefusalCase{"OutputIsAnInput", {L"good.pdf"}, 2, 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
