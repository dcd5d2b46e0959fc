// Pages that list one and the same content (an array object or a stream): what is added to one of
// them shows on that page only, through the layer and through the operations.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/insert_image.h"
#include "pdf/layer/show_pdf_page.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/insert_images.h"
#include "sheet_fixtures.h"
#include "tests/fixtures/page_text.h"
#include "tests/fixtures/raw_pdf.h"

namespace {

using rawpdf::RawPdf;

// Sharing names the two ways the pages share one content: both pages refer to an array object that
// holds the stream, or both refer to the stream itself.
enum class Sharing { Array, Stream };

// Gives the text used in test names; every value other than Array reads "Stream".
const char* SharingName(Sharing sharing) {
    return sharing == Sharing::Array ? "Array" : "Stream";
}

// Two 200 x 200 pages that both list the same /Contents: one array object holding one stream, or
// that stream itself. The content draws a blue square.
std::string TwoPagesSharing(Sharing sharing) {
    RawPdf pdf;
    // The returned number is the new stream's object number; the blue square covers 20..60 on both
    // axes.
    const int stream = pdf.AddStream("", "0 0 1 rg 20 20 40 40 re f");
    // With Array, a separate array object referring to the stream is added and its number is
    // shared; with Stream, the stream's own number is shared. So in both cases both pages point at
    // exactly one object, and an edit made to that object in place would show on both.
    const int contents = sharing == Sharing::Array ? pdf.Add("[" + RawPdf::Ref(stream) + "]") : stream;
    // Both pages get the same /Contents reference and no content of their own.
    for (int page = 0; page < 2; ++page)
        pdf.AddPage("/MediaBox [0 0 200 200] /Resources << >> /Contents " + RawPdf::Ref(contents));
    return pdf.Bytes();
}

// What a page draws: its content streams, one blank between them.
std::string DrawnContent(pdf_obj* page) {
    // Joining the texts lets two pages be compared as one string, whether the page keeps one
    // stream or several.
    std::string joined;
    // The first text goes in as it is and each later one after one blank, so there is never a
    // leading blank.
    for (const std::string& text : layertest::ContentTexts(page))
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

// ---- the layer: every way it adds content, on the first page

struct Addition {
    const char* name;
    // Takes the page tools to change and the folder for any file the addition must write first.
    std::function<void(PdfPageTools& page, const pdftest::TempFolder& folder)> add;
};

// Each entry drives one way the layer adds content. The array lives at namespace scope, so
// LayerCase can keep a pointer into it for the whole run.
const Addition kAdditions[] = {
    {"WrapContents", [](PdfPageTools& page, const pdftest::TempFolder&) { page.WrapContents(); }},
    {"ImageOver",
     [](PdfPageTools& page, const pdftest::TempFolder& folder) {
         // A 4 x 4 red picture, written anew for each case that needs it.
         pdftest::WritePng(folder.File(L"red.png"), 4, 4, 0xFF0000);
         // A positive return is taken as a stored image; ASSERT here leaves only this lambda,
         // which the test body checks for afterwards.
         ASSERT_GT(page.InsertImage({100, 100, 150, 150}, {.fileName = folder.File(L"red.png")}), 0);
     }},
    {"ImageUnder",
     [](PdfPageTools& page, const pdftest::TempFolder& folder) {
         pdftest::WritePng(folder.File(L"red.png"), 4, 4, 0xFF0000);
         // overlay = false puts the picture under the page's content; the first page must still
         // change while the second stays as it was.
         ASSERT_GT(page.InsertImage({100, 100, 150, 150}, {.fileName = folder.File(L"red.png"), .overlay = false}),
                   0);
     }},
    {"Text",
     [](PdfPageTools& page, const pdftest::TempFolder&) {
         // The call must report exactly 1.
         ASSERT_EQ(page.InsertText(20, 100, "Hi", 11, 0, "helv", L"", {}, {}, 0, 1, 0, 1, 1, 0), 1);
     }},
    {"ShownPage",
     [](PdfPageTools& page, const pdftest::TempFolder&) {
         // The source is a separate one-page document, so the shown page comes from outside the
         // shared file.
         const mu::PdfDocument sourcePdf = layertest::OpenPdf(sheettest::NumberedPdf(1));
         PdfDocTools source(sourcePdf);
         // fz_empty_rect is the clip given wherever a whole page is shown in these tests.
         ASSERT_GT(page.ShowPdfPage({100, 100, 200, 200}, source, 0, fz_empty_rect), 0);
     }},
};

struct LayerCase {
    Sharing sharing;
    const Addition* addition;
};

void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << SharingName(c.sharing) << c.addition->name;
}

// The cross product of the two sharing modes and the five additions gives ten cases, for example
// "ArrayImageOver" or "StreamShownPage".
std::vector<LayerCase> LayerCases() {
    std::vector<LayerCase> cases;
    for (Sharing sharing : {Sharing::Array, Sharing::Stream})
        for (const Addition& addition : kAdditions)
            cases.push_back({sharing, &addition});
    return cases;
}

class SharedContentsInTheLayer : public ::testing::TestWithParam<LayerCase> {
protected:
    pdftest::TempFolder folder;
};

TEST_P(SharedContentsInTheLayer, WhatIsAddedToOnePageStaysOnIt) {
    const LayerCase& c = GetParam();
    // Each case opens its own copy of the file from bytes, so no case sees another's change.
    const mu::PdfDocument pdf = layertest::OpenPdf(TwoPagesSharing(c.sharing));
    PdfDocTools tools(pdf);
    PdfPageTools first = LoadPageTools(tools, 0);
    const PdfPageTools second = LoadPageTools(tools, 1);
    // The second page's drawn text before the change is the baseline for both pages.
    const std::string before = DrawnContent(second.Object());
    // Checks the fixture itself: both pages draw the same text before the addition.
    ASSERT_EQ(DrawnContent(first.Object()), before);

    c.addition->add(first, folder);
    // An ASSERT failing inside the lambda only returns from the lambda, so the test stops here
    // instead of comparing pages after a failed addition.
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_NE(DrawnContent(first.Object()), before) << "the first page got the addition";
    EXPECT_EQ(DrawnContent(second.Object()), before) << "the second page did not";
}

INSTANTIATE_TEST_SUITE_P(Layer, SharedContentsInTheLayer, ::testing::ValuesIn(LayerCases()),
                         [](const ::testing::TestParamInfo<LayerCase>& info) {
                             return std::string(SharingName(info.param.sharing)) + info.param.addition->name;
                         });

// ---- the operations

struct OperationCase {
    const char* name;
    Sharing sharing;
};

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class SharedContentsInOperations : public ::testing::TestWithParam<OperationCase> {
protected:
    // Writes the shared file anew on each call and returns its path.
    std::wstring Input() {
        const std::wstring path = folder.File(L"shared.pdf");
        pdftest::WriteText(path, TwoPagesSharing(GetParam().sharing));
        return path;
    }

    pdftest::TempFolder folder;
    // Members are built in declaration order, so folder exists before this initializer calls
    // folder.File; declaring output first would use folder before it is constructed.
    std::wstring output = folder.File(L"out.pdf");
};

// A number written into the shared content would show on both pages, so each page's text must be
// exactly its own number.
TEST_P(SharedContentsInOperations, EachPageShowsItsOwnNumberOnly) {
    const int position = 3;
    const int format = 1;  // "1/X"
    ASSERT_TRUE(PdfAddPageNumbers(Input(), output, &position, &format, 20, 20, "china-ss"));
    EXPECT_EQ(pagetext::PageText(output, 0), "1/2");
    EXPECT_EQ(pagetext::PageText(output, 1), "2/2");
}

TEST_P(SharedContentsInOperations, AStampOnTheFirstPageLeavesTheSecondAsItWas) {
    const std::wstring input = Input();
    pdftest::WritePng(folder.File(L"red.png"), 4, 4, 0xFF0000);
    ASSERT_TRUE(PdfInsertImages(input, {{folder.File(L"red.png"), 1, 100, 100, 50, 50}}, output));
    EXPECT_EQ(pdftest::RenderPage(output, 0).At(125, 125), pdftest::Shade::Red);
    // The second page of the output must render pixel for pixel as the second page of the input.
    EXPECT_TRUE(pdftest::RenderPage(output, 1).rgb == pdftest::RenderPage(input, 1).rgb);
}

INSTANTIATE_TEST_SUITE_P(Operations, SharedContentsInOperations,
                         ::testing::Values(OperationCase{"Array", Sharing::Array},
                                           OperationCase{"Stream", Sharing::Stream}),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
