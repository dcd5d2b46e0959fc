// Pages of another document on a page: the Part's placement and names, what is refused, upright
// pages from turned sources and onto turned sheets (checked by rendering), annotations that
// print, and objects shared by several pages copied once.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "layer_fixtures.h"
#include "pdf/layer/show_pdf_page.h"
#include "sheet_fixtures.h"

namespace {

using layertest::ContentTexts;
using layertest::ObjectText;
using layertest::OnePagePdf;
using layertest::OpenPdf;
using pdftest::Shade;

// The fixture holds the sheet document, its tools, the target page and an optional source document
// with tools. Members are destroyed in reverse order, so target goes before the out it points
// into, and source before the sourcePdf it wraps.
class ShowPdfPageTest : public ::testing::Test {
protected:
    // A new empty document with one sheet of `width` x `height`.
    void NewSheet(int width = 595, int height = 842) {
        // Replaces the sheet, its tools and the target together, so a test can call this once per
        // pass.
        sheet = mu::Own(pdf_create_document);
        out = std::make_unique<PdfDocTools>(sheet);
        // The target page tools refer back to the document tools through parent.
        target.parent = out.get();
        target.page = out->NewPage(0, width, height);
        target.number = 0;
    }
    void OpenSource(const std::string& bytes) {
        sourcePdf = OpenPdf(bytes);
        source = std::make_unique<PdfDocTools>(sourcePdf);
    }
    // Looks only in the target page's own /Resources /XObject.
    pdf_obj* Placed(const char* name) { return sheettest::PageXObject(target.Object(), name); }
    pdftest::Picture Rendered() { return layertest::Render(sheet, folder.File(L"sheet.pdf")); }

    pdftest::TempFolder folder;
    mu::PdfDocument sheet;
    std::unique_ptr<PdfDocTools> out;
    PdfPageTools target;
    mu::PdfDocument sourcePdf;
    std::unique_ptr<PdfDocTools> source;
};

// 612 x 792 in a 297.5 x 421 cell scales by min(297.5 / 612, 421 / 792) = 0.486111. The page is
// then 385 points high, leaving 36 free, 18 above and 18 below; the cell's bottom lies at 842 -
// 421 = 421, so f = 421 + 18 = 439.
TEST_F(ShowPdfPageTest, LetterPageInTheTopLeftCellOfAnA4Sheet) {
    NewSheet();
    OpenSource(sheettest::NumberedPdf(1, 1, 612, 792));
    const int xref = target.ShowPdfPage({0, 0, 297.5f, 421}, *source, 0, fz_empty_rect);
    ASSERT_GT(xref, 0);
    // On a new sheet the first name handed out is fzFrm0.
    pdf_obj* placed = Placed("fzFrm0");
    ASSERT_NE(placed, nullptr);
    const fz_matrix m = mu::Call(pdf_dict_get_matrix, placed, PDF_NAME(Matrix));
    EXPECT_NEAR(m.a, 0.486111, 1e-5);
    EXPECT_NEAR(m.d, 0.486111, 1e-5);
    EXPECT_NEAR(m.b, 0, 1e-6);
    EXPECT_NEAR(m.c, 0, 1e-6);
    EXPECT_NEAR(m.e, 0, 1e-3);
    EXPECT_NEAR(m.f, 439, 1e-3);
    // The placed form keeps the source page's MediaBox as its box.
    EXPECT_EQ(ObjectText(mu::Call(pdf_dict_get, placed, PDF_NAME(BBox))), "[0 0 612 792]");
    // The sheet's last content stream only draws the form, wrapped in q and Q.
    EXPECT_EQ(ContentTexts(target.Object()).back(), " q /fzFrm0 Do Q ");
    // The page XObject is the one returned, under "fullpage".
    pdf_obj* forms = mu::Call(pdf_dict_getp, placed, "Resources/XObject");
    EXPECT_EQ(mu::Call(pdf_to_num, mu::Call(pdf_dict_gets, forms, "fullpage")), xref);

    // Fills the cell's width, 18 points free above and below.
    const pdftest::Picture picture = Rendered();
    // The picture has one pixel per point with the origin at the top left: rows 18..403 and
    // columns 0..297 carry page 1, while rows 14 and 408 and column 300 lie outside it.
    EXPECT_EQ(sheettest::NumberAt(picture, 148, 14), 0);
    EXPECT_EQ(sheettest::NumberAt(picture, 148, 22), 1);
    EXPECT_EQ(sheettest::NumberAt(picture, 2, 210), 1);
    EXPECT_EQ(sheettest::NumberAt(picture, 295, 210), 1);
    EXPECT_EQ(sheettest::NumberAt(picture, 148, 400), 1);
    EXPECT_EQ(sheettest::NumberAt(picture, 148, 408), 0);
    EXPECT_EQ(sheettest::NumberAt(picture, 300, 210), 0);
}

// Both fzFrm0 and fzFrm1 are taken, one as an XObject name and one as a font's base name, so the
// two pages must get fzFrm2 and fzFrm3.
TEST_F(ShowPdfPageTest, EachPageGetsTheNextFreeName) {
    // The sheet's resources already use fzFrm0 (an XObject) and fzFrm1 (a font's base name).
    sheet = OpenPdf(OnePagePdf("/MediaBox [0 0 595 842] /Resources << /XObject << /fzFrm0 4 0 R >> "
                               "/Font << /F1 5 0 R >> >>",
                               {layertest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""),
                                "<< /Type /Font /Subtype /Type1 /BaseFont /fzFrm1 >>"}));
    out = std::make_unique<PdfDocTools>(sheet);
    target = LoadPageTools(*out, 0);
    OpenSource(sheettest::NumberedPdf(2));
    ASSERT_GT(target.ShowPdfPage({0, 0, 100, 100}, *source, 0, fz_empty_rect), 0);
    ASSERT_GT(target.ShowPdfPage({100, 0, 200, 100}, *source, 1, fz_empty_rect), 0);
    EXPECT_NE(Placed("fzFrm2"), nullptr);
    EXPECT_NE(Placed("fzFrm3"), nullptr);
    EXPECT_EQ(ObjectText(Placed("fzFrm0")), "4 0 R") << "the old entry is untouched";
}

// Of three pages, both -1 and -4 must show the third, so a number below minus the count still
// lands on a page.
TEST_F(ShowPdfPageTest, NegativeNumbersCountFromTheEnd) {
    OpenSource(sheettest::NumberedPdf(3, 1, 300, 400));
    for (int pno : {-1, -4}) {
        NewSheet();
        ASSERT_GT(target.ShowPdfPage({0, 0, 300, 400}, *source, pno, fz_empty_rect), 0) << pno;
        // The middle of the 300 x 400 cell carries the page's colour.
        EXPECT_EQ(sheettest::NumberAt(Rendered(), 150, 200), 3) << pno;
    }
}

struct NothingCase {
    const char* name;
    fz_rect rect;
    std::string source;  // empty: the sheet's own tools are the source
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

// Combines the fixture with a parameter, so each case gets its own sheet and folder.
class ShowsNothing : public ShowPdfPageTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(ShowsNothing, ReturnsZeroAndLeavesTheSheet) {
    const NothingCase& c = GetParam();
    // A sheet with content of its own, so that showing it on itself would have something to show.
    sheet = OpenPdf(sheettest::NumberedPdf(1));
    out = std::make_unique<PdfDocTools>(sheet);
    target = LoadPageTools(*out, 0);
    // Without source bytes the sheet's own tools are passed as the source.
    PdfDocTools* from = out.get();
    if (!c.source.empty()) {
        OpenSource(c.source);
        from = source.get();
    }
    // The page dictionary's text before the call; any entry added would change it.
    const std::string before = ObjectText(target.Object());
    EXPECT_EQ(target.ShowPdfPage(c.rect, *from, 0, fz_empty_rect), 0);
    EXPECT_EQ(ObjectText(target.Object()), before);
}

// A rectangle of zero width, a source page with no /Contents, and the sheet shown onto itself must
// each return 0 and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Layer, ShowsNothing,
    ::testing::Values(NothingCase{"EmptyRect", {10, 10, 10, 50}, sheettest::NumberedPdf(1)},
                      NothingCase{"PageWithoutContent", {0, 0, 100, 100}, OnePagePdf("/MediaBox [0 0 200 200]")},
                      NothingCase{"SameTools", {0, 0, 100, 100}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowPdfPageTest, PageNumberPastTheEndRaises) {
    NewSheet();
    OpenSource(sheettest::NumberedPdf(2));
    // Two pages make 2 the first number past the end, and the call must throw rather than return
    // 0.
    EXPECT_ANY_THROW(target.ShowPdfPage({0, 0, 100, 100}, *source, 2, fz_empty_rect));
}

TEST(GetPageContentsBuffer, JoinsAnArrayWithOneBlank) {
    // The /Contents array holds a bare number, 6, between the two stream references.
    const mu::PdfDocument pdf = OpenPdf(OnePagePdf("/MediaBox [0 0 10 10] /Contents [4 0 R 6 5 0 R]",
                                                   {layertest::StreamObject("", "0 g"), layertest::StreamObject("", "1 g")}));
    PdfDocTools tools(pdf);
    const PdfPageTools page = LoadPageTools(tools, 0);
    const mu::Buffer joined = GetPageContentsBuffer(page.Object());
    unsigned char* data = nullptr;
    // fz_buffer_storage points data at the buffer's bytes and returns their count.
    const size_t size = mu::Call(fz_buffer_storage, joined.get(), &data);
    // The number in between adds nothing but its blank.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "0 g  1 g");
}

// ---- upright pages: the source's corners land at the cell's corners as the source is shown

struct TurnCase {
    const char* name;
    int sourceRotate;
    int sheetRotate;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class UprightPage : public ShowPdfPageTest, public ::testing::WithParamInterface<TurnCase> {};

// The 400 x 400 source shown in a 200 x 200 cell scales by 1 / 2, so source point (sx, sy) should
// land at (100 + sx / 2, 200 + sy / 2) in the sheet's picture.
TEST_P(UprightPage, ShowsTheSourceAsItIsShown) {
    const TurnCase& c = GetParam();
    pdftest::FixturePage page = pdftest::SizedPage(400, 400);
    page.rotate = c.sourceRotate;
    page.square = 100;
    pdftest::WriteCornerPdf(folder.File(L"corners.pdf"), {page});
    // The reference is the source page as rendered on its own, with its turn applied.
    const pdftest::Picture shown = pdftest::RenderPage(folder.File(L"corners.pdf"), 0);
    sourcePdf = layertest::OpenPdfFile(folder.File(L"corners.pdf"));
    source = std::make_unique<PdfDocTools>(sourcePdf);

    // The cell is given in the sheet's coordinates as shown, so a turned sheet must still place
    // the page upright in that cell.
    sheet = OpenPdf(OnePagePdf("/MediaBox [0 0 600 600] /Rotate " + std::to_string(c.sheetRotate)));
    out = std::make_unique<PdfDocTools>(sheet);
    target = LoadPageTools(*out, 0);
    // The cell (100, 200, 300, 400) of the sheet as shown; the square page fills it.
    ASSERT_GT(target.ShowPdfPage({100, 200, 300, 400}, *source, 0, fz_empty_rect), 0);
    const pdftest::Picture picture = Rendered();
    // Each point lies 20 points in from two edges, inside a 100-point corner square; for example
    // (380, 20) must show at (290, 210).
    for (const auto& [sx, sy] : {std::pair{20, 20}, {380, 20}, {20, 380}, {380, 380}}) {
        EXPECT_EQ(picture.At(100 + sx / 2, 200 + sy / 2), shown.At(sx, sy))
            << "source corner " << sx << "," << sy << ": " << pdftest::ShadeName(shown.At(sx, sy));
    }
    // Five points left and right of the cell, at mid height, the sheet stays white.
    EXPECT_EQ(picture.At(95, 300), Shade::White);
    EXPECT_EQ(picture.At(305, 300), Shade::White);
}

INSTANTIATE_TEST_SUITE_P(Layer, UprightPage,
                         ::testing::Values(TurnCase{"Plain", 0, 0}, TurnCase{"Source90", 90, 0},
                                           TurnCase{"Source180", 180, 0}, TurnCase{"Source270", 270, 0},
                                           TurnCase{"Sheet90", 0, 90}, TurnCase{"Both", 90, 270}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sheets that are not square, turned or offset: each source corner lands on its cell's corner

struct SheetCase {
    const char* name;
    std::string sheet;  // the sheet's page entries
    int sourceRotate;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class PageInItsCell : public ShowPdfPageTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(PageInItsCell, CornersLandOnTheCellsCorners) {
    const SheetCase& c = GetParam();
    // Shown 400 x 300 whatever its turn, so it fills the 200 x 150 cell exactly.
    pdftest::FixturePage page = pdftest::SizedPage(c.sourceRotate % 180 == 0 ? 400 : 300,
                                                   c.sourceRotate % 180 == 0 ? 300 : 400);
    page.rotate = c.sourceRotate;
    page.square = 60;
    pdftest::WriteCornerPdf(folder.File(L"corners.pdf"), {page});
    const pdftest::Picture shown = pdftest::RenderPage(folder.File(L"corners.pdf"), 0);
    // The source must render 400 wide for every turn; otherwise the corner positions below would
    // not apply.
    ASSERT_EQ(shown.width, 400);
    sourcePdf = layertest::OpenPdfFile(folder.File(L"corners.pdf"));
    source = std::make_unique<PdfDocTools>(sourcePdf);

    sheet = OpenPdf(OnePagePdf(c.sheet));
    out = std::make_unique<PdfDocTools>(sheet);
    target = LoadPageTools(*out, 0);
    // A 200 x 150 cell takes the 400 x 300 shown page at half size.
    const fz_rect cell = {100, 50, 300, 200};
    ASSERT_GT(target.ShowPdfPage(cell, *source, 0, fz_empty_rect), 0);
    const pdftest::Picture picture = Rendered();
    // 12 points inside each corner of the cell: 24 inside the source's corner squares.
    for (const auto& [sx, sy] : {std::pair{24, 24}, {376, 24}, {24, 276}, {376, 276}}) {
        // For example source point (376, 276) is checked at (288, 188).
        const int x = static_cast<int>(cell.x0) + sx / 2;
        const int y = static_cast<int>(cell.y0) + sy / 2;
        EXPECT_EQ(picture.At(x, y), shown.At(sx, sy))
            << "source corner " << sx << "," << sy << " (" << pdftest::ShadeName(shown.At(sx, sy)) << ") at " << x
            << "," << y << ": " << pdftest::ShadeName(picture.At(x, y));
    }
    // Just outside the cell's corners the sheet is blank.
    for (const auto& [x, y] : {std::pair{96, 46}, {304, 46}, {96, 204}, {304, 204}})
        EXPECT_EQ(picture.At(x, y), Shade::White) << x << "," << y;
}

// The sheets vary in shape, in turn and in a MediaBox that does not start at 0, and in one case
// the source is turned as well; the cell is always given in the sheet's coordinates as shown.
INSTANTIATE_TEST_SUITE_P(
    Layer, PageInItsCell,
    ::testing::Values(SheetCase{"TallSheetTurned270", "/MediaBox [0 0 500 700] /Rotate 270", 0},
                      SheetCase{"WideSheetTurned270", "/MediaBox [0 0 700 500] /Rotate 270", 0},
                      SheetCase{"TallSheetTurned90", "/MediaBox [0 0 500 700] /Rotate 90", 0},
                      SheetCase{"TurnedSheetAndTurnedSource", "/MediaBox [0 0 500 700] /Rotate 270", 90},
                      SheetCase{"MediaBoxFromX100", "/MediaBox [100 0 700 800]", 0},
                      SheetCase{"MediaBoxFromX100Y40Turned270", "/MediaBox [100 40 700 840] /Rotate 270", 0},
                      SheetCase{"MediaBoxFromX100AndTurnedSource", "/MediaBox [100 0 700 800]", 270}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowPdfPageTest, ClipShowsOnlyThatPartFitted) {
    NewSheet(400, 400);
    pdftest::FixturePage page = pdftest::SizedPage(400, 400);
    page.square = 100;
    pdftest::WriteCornerPdf(folder.File(L"corners.pdf"), {page});
    sourcePdf = layertest::OpenPdfFile(folder.File(L"corners.pdf"));
    source = std::make_unique<PdfDocTools>(sourcePdf);
    // The top-left quarter (red square in its corner) fills the whole sheet.
    ASSERT_GT(target.ShowPdfPage({0, 0, 400, 400}, *source, 0, {0, 0, 200, 200}), 0);
    const pdftest::Picture picture = Rendered();
    EXPECT_EQ(picture.At(100, 100), Shade::Red);
    EXPECT_EQ(picture.At(300, 300), Shade::White);
    EXPECT_EQ(picture.At(390, 10), Shade::White) << "the green corner is outside the clip";
}

// ---- annotations

TEST_F(ShowPdfPageTest, PrintingAnnotationsComeAlong) {
    // Both with and without page content, only the content square may differ between the two
    // passes.
    for (bool withContents : {true, false}) {
        NewSheet(400, 400);
        OpenSource(sheettest::AnnotatedPdf(withContents));
        ASSERT_GT(target.ShowPdfPage({0, 0, 400, 400}, *source, 0, fz_empty_rect), 0) << withContents;
        const pdftest::Picture picture = Rendered();
        // The green annotation at 250..350 from the bottom left renders at rows 50..150 of the
        // 400-high picture, so (300, 100) falls inside it; the blue one would cover (100, 100).
        EXPECT_EQ(picture.At(300, 100), Shade::Green) << "the annotation that prints";
        EXPECT_EQ(picture.At(100, 100), Shade::White) << "the one that does not";
        // The black square at 100..200 renders at columns 100..200 and rows 200..300, so (150,
        // 250) is black only when the page has content.
        EXPECT_EQ(picture.At(150, 250), withContents ? Shade::Black : Shade::White);
    }
}

// ---- storage

TEST_F(ShowPdfPageTest, SharedObjectsAreCopiedOncePerSourceTools) {
    // Four pages whose image is expected to be stored once in the saved sheet.
    pdftest::WriteSharedImagePdf(folder.File(L"shared.pdf"), 4);
    sourcePdf = layertest::OpenPdfFile(folder.File(L"shared.pdf"));
    source = std::make_unique<PdfDocTools>(sourcePdf);
    NewSheet();
    for (int page = 0; page < 4; ++page)
        ASSERT_GT(target.ShowPdfPage({page * 100.0f, 0, page * 100.0f + 100, 100}, *source, page, fz_empty_rect), 0);
    // Render leaves the sheet saved at this path, which CountImageObjects then reads.
    layertest::Render(sheet, folder.File(L"once.pdf"));
    EXPECT_EQ(sheettest::CountImageObjects(folder.File(L"once.pdf")), 1);

    // Tools of their own for each page copy it each time.
    NewSheet();
    for (int page = 0; page < 2; ++page) {
        // A new tools object per page has no memory of earlier copies, so the image is copied once
        // for each page.
        PdfDocTools fresh(sourcePdf);
        ASSERT_GT(target.ShowPdfPage({page * 100.0f, 0, page * 100.0f + 100, 100}, fresh, page, fz_empty_rect), 0);
    }
    layertest::Render(sheet, folder.File(L"twice.pdf"));
    EXPECT_EQ(sheettest::CountImageObjects(folder.File(L"twice.pdf")), 2);
}

// The long content is 50 copies of a 21-byte line, 1050 bytes of repeated text, and is expected
// deflated; the 16-byte content is expected stored as it is.
TEST_F(ShowPdfPageTest, PageXObjectIsStoredDeflatedWhenThatIsShorter) {
    std::string longContent;
    for (int i = 0; i < 50; ++i)
        longContent += "0 g 10 10 20 20 re f\n";
    for (const std::string& content : {longContent, std::string("0 g 0 0 9 9 re f")}) {
        NewSheet();
        OpenSource(OnePagePdf("/MediaBox [0 0 300 400] /Contents 4 0 R", {layertest::StreamObject("", content)}));
        const int xref = target.ShowPdfPage({0, 0, 100, 100}, *source, 0, fz_empty_rect);
        ASSERT_GT(xref, 0);
        // Builds an indirect reference to the returned object number in order to read that object.
        const mu::Object page = mu::Own(pdf_new_indirect, sheet.get(), xref, 0);
        EXPECT_EQ(ObjectText(mu::Call(pdf_dict_get, page.get(), PDF_NAME(Filter))),
                  content.size() > 30 ? "/FlateDecode" : "null");
        // Whichever way it is stored, the decoded stream equals the source page's content.
        EXPECT_EQ(layertest::StreamText(page.get()), content);
        // The box of the page XObject is the source's MediaBox.
        EXPECT_EQ(ObjectText(mu::Call(pdf_dict_get, page.get(), PDF_NAME(BBox))), "[0 0 300 400]");
    }
}

}  // namespace
