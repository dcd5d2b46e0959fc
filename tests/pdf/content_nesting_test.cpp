// How deep the content we write nests q: sheets of any grid, and a page that gets page numbers,
// stamps and a place on a sheet one after another, stay balanced and shallow whatever the page's
// own content leaves open or closes. Readers that keep to ISO 32000's limit of 28 nested q drop
// or garble content past it.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/static_tables.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/mu/lex_buffer.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

namespace {

// The deepest q level, counted on through the forms a content draws, that each tested page may
// reach, far below the 28 readers allow.
constexpr int kDeepestAllowed = 4;

// One record is shared by a whole walk, passed by reference through every recursive call, so a
// form's depth and imbalance land in the page's result.
struct Nesting {
    int deepest = 0;        // q levels reached, counted on through the forms a content draws
    bool balanced = true;   // every content closes what it opens and nothing it did not open
};

// Walks one content, following the form XObjects it draws from the depth where it draws them.
void Walk(fz_stream* stream, pdf_obj* resources, int depth, int forms, Nesting& nesting) {
    // Holds the token text for this content only; each nested form gets its own.
    mu::LexBuffer lex;
    // Counts the q of this content that are not yet closed; the depth inherited from whatever drew
    // the content is kept apart in `depth`.
    int open = 0;
    // Keeps the last name token seen, so that when `Do` arrives it holds that operator's operand.
    std::string name;
    for (;;) {
        const pdf_token token = mu::Call(pdf_lex, stream, lex.get());
        if (token == PDF_TOK_EOF)
            break;
        // Operands other than names (numbers, strings, arrays) are skipped along with every
        // keyword except q, Q and Do.
        if (token == PDF_TOK_NAME)
            name = lex.Text();
        if (token != PDF_TOK_KEYWORD)
            continue;
        if (lex.Is("q")) {
            ++open;
            // For example, a form drawn at depth 2 that opens two q brings deepest to at least 4.
            nesting.deepest = std::max(nesting.deepest, depth + open);
        } else if (lex.Is("Q")) {
            // A Q with nothing open here would restore a state saved by whoever drew this content,
            // so it counts as unbalanced and `open` stays at zero.
            if (open == 0)
                nesting.balanced = false;
            else
                --open;
        } else if (lex.Is("Do") && forms < 16) {
            // The `forms < 16` condition caps the walk at 16 nested forms, so a form that draws
            // itself ends the recursion instead of looping. The name is looked up in the XObject
            // dictionary of the resources in force.
            pdf_obj* xobject = mu::Call(pdf_dict_gets, mu::Call(pdf_dict_get, resources, PDF_NAME(XObject)), name.c_str());
            // Image XObjects carry no content operators, so only forms are followed.
            if (!mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, xobject, PDF_NAME(Subtype)), PDF_NAME(Form)))
                continue;
            // A form without its own resources uses the ones of what draws it.
            pdf_obj* own = mu::Call(pdf_dict_get, xobject, PDF_NAME(Resources));
            const mu::Stream form = mu::Own(pdf_open_stream, xobject);
            // The form starts at the depth reached here: a form drawn inside two open q counts its
            // own q from depth + 2.
            Walk(form.get(), own != nullptr ? own : resources, depth + open, forms + 1, nesting);
        }
    }
    // A q left open at the end of this content is unbalanced, even if the caller's content would
    // later close it.
    if (open != 0)
        nesting.balanced = false;
}

// Measures page `index` of a written file, starting at depth 0 with no forms entered.
Nesting PageNesting(const std::wstring& path, int index) {
    const mu::Document document = mu::OpenDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    const mu::PdfPage page = mu::Own(pdf_load_page, pdf.get(), index);
    pdf_obj* contents = mu::Call(pdf_dict_get, page.get()->obj, PDF_NAME(Contents));
    // The contents entry may be one stream or an array of streams; they are read as one.
    const mu::Stream stream = mu::Own(pdf_open_contents_stream, pdf.get(), contents);
    Nesting nesting;
    // Resources may be inherited from the page tree, so they are fetched with the inheritable
    // lookup.
    Walk(stream.get(), mu::Call(pdf_dict_get_inheritable, page.get()->obj, PDF_NAME(Resources)), 0, 0, nesting);
    return nesting;
}

// `pages` pages of 300 x 400 that all draw `content`.
std::string PagesDrawing(const std::string& content, int pages) {
    // Every page points at the same content object.
    rawpdf::RawPdf pdf;
    const int stream = pdf.AddStream("", content);
    for (int page = 0; page < pages; ++page)
        pdf.AddPage("/MediaBox [0 0 300 400] /Resources << >> /Contents " + rawpdf::RawPdf::Ref(stream));
    return pdf.Bytes();
}

// Page contents that leave something behind or take something away.
const char kStateLeftSet[] = "0 0 1 rg 2 0 0 2 0 0 cm 20 20 100 100 re f";
// Leaves one q open, which the operation wrapping the page must close.
const char kSaveLeftOpen[] = "q 0 0 1 rg 20 20 100 100 re f";
// Would restore a state that the page itself never saved.
const char kStrayRestore[] = "Q 0 0 1 rg 20 20 100 100 re f";
const char kEnclosed[] = "q 0 0 1 rg 20 20 100 100 re f Q";

// A grid of rows × cols cells on the paper at index 4 of the table, with the orientation value
// passed as is.
NUpOptions Grid(int rows, int cols) {
    NUpOptions options;
    options.orientation = 2;
    options.paper = &kPaperSizes.at(4);  // A4
    options.rows = rows;
    options.cols = cols;
    return options;
}

// ---- sheets

struct GridCase {
    const char* name;
    int rows, cols;
    const char* content;
    bool withPicture;  // one cell holds a picture
};

// Lets gtest print the case's name in place of its bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class SheetNesting : public ::testing::TestWithParam<GridCase> {
protected:
    pdftest::TempFolder folder;
};

TEST_P(SheetNesting, StaysShallowWhateverTheGrid) {
    const GridCase& c = GetParam();
    // One input page per cell, with one page fewer when the picture takes a cell, so exactly one
    // sheet is filled. For example, 4 × 4 with a picture gives 15 pages plus the picture.
    const int cells = c.rows * c.cols;
    std::vector<std::wstring> inputs;
    if (c.withPicture) {
        // The picture goes first among the inputs, so it takes the first cell.
        pdftest::WritePng(folder.File(L"picture.png"), 4, 4, 0xFF0000);
        inputs.push_back(folder.File(L"picture.png"));
    }
    pdftest::WriteText(folder.File(L"pages.pdf"), PagesDrawing(c.content, cells - (c.withPicture ? 1 : 0)));
    inputs.push_back(folder.File(L"pages.pdf"));
    const std::wstring output = folder.File(L"sheets.pdf");
    ASSERT_TRUE(PdfMergeToOnePage(inputs, output, Grid(c.rows, c.cols)));
    // Only one sheet is measured, so the grid must fit on one.
    ASSERT_EQ(pdftest::PageCount(output), 1);

    const Nesting nesting = PageNesting(output, 0);
    EXPECT_TRUE(nesting.balanced);
    EXPECT_LE(nesting.deepest, kDeepestAllowed);
}

// The largest case, 20 × 20, places 399 pages and a picture on one sheet.
INSTANTIATE_TEST_SUITE_P(Grids, SheetNesting,
                         ::testing::Values(GridCase{"TwoByTwo", 2, 2, kEnclosed, false},
                                           GridCase{"FourByFour", 4, 4, kStateLeftSet, false},
                                           GridCase{"FourByFourWithAPicture", 4, 4, kStateLeftSet, true},
                                           GridCase{"FiveByThreeLeavingASaveOpen", 5, 3, kSaveLeftOpen, false},
                                           GridCase{"SixBySixRestoringTooMuch", 6, 6, kStrayRestore, true},
                                           GridCase{"TwentyByTwenty", 20, 20, kStateLeftSet, true}),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// ---- one addition after another

struct PageCase {
    const char* name;
    const char* content;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class AdditionsNesting : public ::testing::TestWithParam<PageCase> {
protected:
    pdftest::TempFolder folder;
};

TEST_P(AdditionsNesting, NumbersThenStampsThenASheetStayShallow) {
    const std::wstring input = folder.File(L"input.pdf");
    pdftest::WriteText(input, PagesDrawing(GetParam().content, 1));
    const std::wstring numbered = folder.File(L"numbered.pdf");
    const int position = 3;
    const int format = 1;
    ASSERT_TRUE(PdfAddPageNumbers(input, numbered, &position, &format, 20, 20, "china-ss"));

    pdftest::WritePng(folder.File(L"seal.png"), 4, 4, 0xFF0000);
    std::vector<ImagePlacement> stamps;
    // Five 30 × 30 stamps on page 1, at x = 10, 50, 90, 130 and 170.
    for (int i = 0; i < 5; ++i)
        stamps.push_back({folder.File(L"seal.png"), 1, 10 + 40 * i, 10, 30, 30});
    const std::wstring stamped = folder.File(L"stamped.pdf");
    ASSERT_TRUE(PdfInsertImages(numbered, stamps, stamped));
    const std::wstring restamped = folder.File(L"restamped.pdf");
    // Stamping a second time stacks one addition on another, so any depth the stamping adds would
    // show twice.
    ASSERT_TRUE(PdfInsertImages(stamped, stamps, restamped));

    const std::wstring sheets = folder.File(L"sheets.pdf");
    // Nine copies on a 3 × 3 grid fill one sheet.
    ASSERT_TRUE(PdfMergeToOnePage(std::vector<std::wstring>(9, restamped), sheets, Grid(3, 3)));

    // Each step is measured on its own, so a step that deepens or unbalances the content is caught
    // where it happens.
    for (const std::wstring& step : {numbered, stamped, restamped, sheets}) {
        const Nesting nesting = PageNesting(step, 0);
        EXPECT_TRUE(nesting.balanced) << WideToUtf8(step);
        EXPECT_LE(nesting.deepest, kDeepestAllowed) << WideToUtf8(step);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, AdditionsNesting,
                         ::testing::Values(PageCase{"Enclosed", kEnclosed}, PageCase{"StateLeftSet", kStateLeftSet},
                                           PageCase{"SaveLeftOpen", kSaveLeftOpen},
                                           PageCase{"StrayRestore", kStrayRestore}, PageCase{"Empty", ""}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
