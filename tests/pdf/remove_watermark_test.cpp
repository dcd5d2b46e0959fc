// Watermark removal: artifact sequences are cut by tokens (nesting, strings, comments and
// inline-image data taken into account), and what remains of a page draws exactly as before.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf/ops/remove_watermark.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// Tokens separated by single blanks, so cases read without counting spaces.
std::string Squeeze(const std::string& text) {
    // Splits on any whitespace, so "q \n  Q" gives "q Q" and empty input gives "". Runs of blanks
    // inside a string operand are joined too, so expected texts must be written the same way.
    std::istringstream in(text);
    std::string word;
    std::string out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// One input to CutArtifactSequences: the content, whether a cut is expected, and the squeezed text
// that must remain when it is.
struct CutCase {
    const char* name;
    std::string content;
    bool cut;
    std::string kept;  // squeezed; only when cut
};

// gtest finds this overload and prints a failing parameter by its name instead of dumping its
// fields.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// When a cut happens, state set inside the sequence but outside a q ... Q of its own is kept, and
// only painting goes. A " show keeps its spacing as "2 Tw 1 Tc". Text shown in a text object that
// goes on after EMC stays, wrapped in 3 Tr and a switch back to the mode in force (0 Tr, or 2 Tr
// when set earlier). Every false case lacks a complete /Artifact BMC or BDC ... EMC pair, and an
// empty content is not cut.
const CutCase kCutCases[] = {
    {"PaginationArtifactInsideQ",
     "q /Artifact <</Type /Pagination /Subtype /Footer>> BDC 0 0 m 100 0 l S EMC Q", true, "q Q"},
    {"MarkedWithoutProperties", "/Artifact BMC 1 0 0 rg 0 0 10 10 re f EMC 0 0 1 rg 5 5 5 5 re f", true,
     "1 0 0 rg 0 0 1 rg 5 5 5 5 re f"},
    {"PropertiesByName", "/Artifact /Prop1 BDC 0 0 m S EMC 2 w", true, "2 w"},
    {"TwoSequences", "/Artifact BMC a EMC 1 w /Artifact BMC b EMC 2 w", true, "1 w 2 w"},
    {"NestedInsideArtifact", "/Artifact BMC /Span BMC (x) Tj EMC 0 0 m S EMC 3 w", true, "3 w"},
    {"ArtifactInsideOtherSequence", "/P <</MCID 0>> BDC /Artifact BMC 0 0 m S EMC BT ET EMC", true,
     "/P <</MCID 0>> BDC BT ET EMC"},
    {"EmcInsideAString", "/Artifact BMC BT (EMC) Tj <454D43> Tj ET EMC 4 w", true, "4 w"},
    {"EmcInsideAComment", "/Artifact BMC % EMC\n0 0 m S EMC 5 w", true, "5 w"},
    {"EmcInsideInlineImageData", "/Artifact BMC BI /W 3 /H 1 /BPC 8 /CS /G ID EMC\nEI EMC 6 w", true, "6 w"},
    {"ArtifactOpeningAStateClosedAfter", "q /Artifact BMC q 1 0 0 1 5 5 cm EMC 0 0 m S Q Q", true,
     "q q 1 0 0 1 5 5 cm 0 0 m S Q Q"},
    {"ArtifactClosingAnOuterState", "q /Artifact BMC Q EMC q 0 0 m S Q", true, "q Q q 0 0 m S Q"},
    // What the sequence sets outside a q ... Q of its own outlives it; only its painting goes.
    {"ColourSetOutsideAnySaveStays", "/Artifact BMC 1 0 0 rg 0 0 200 20 re f EMC 0 0 100 10 re f", true,
     "1 0 0 rg 0 0 100 10 re f"},
    {"LineStateStays", "/Artifact BMC 3 w [2 1] 0 d 1 J 0 0 m 10 0 l S EMC 0 5 m 10 5 l S", true,
     "3 w [2 1] 0 d 1 J 0 5 m 10 5 l S"},
    {"MatrixStays", "/Artifact BMC 2 0 0 2 0 0 cm /Im0 Do EMC /Im1 Do", true, "2 0 0 2 0 0 cm /Im1 Do"},
    {"FontAndTextStateStay", "/Artifact BMC BT /F1 30 Tf 2 Tc 1 Tr 50 50 Td (DRAFT) Tj ET EMC BT (x) Tj ET", true,
     "/F1 30 Tf 2 Tc 1 Tr BT (x) Tj ET"},
    {"SpacingOfAQuotedShowStays", "/Artifact BMC BT 2 1 (W) \" ET EMC BT (x) Tj ET", true, "2 Tw 1 Tc BT (x) Tj ET"},
    {"ClipStays", "/Artifact BMC 0 0 50 50 re W n 0 0 200 200 re f EMC 0 0 1 rg 0 0 200 200 re f", true,
     "0 0 50 50 re W n 0 0 1 rg 0 0 200 200 re f"},
    {"StateInsideItsOwnSaveGoes", "/Artifact BMC q 0.5 g 3 w 0 0 200 200 re f Q EMC 1 w", true, "1 w"},
    {"SaveLeftOpenInsideStays", "/Artifact BMC q 2 w 0 0 m S EMC 0 5 m S Q", true, "q 2 w 0 5 m S Q"},
    {"InlineImageGoesItsColourStays", "/Artifact BMC 0 0 1 rg BI /W 1 /H 1 /BPC 8 /CS /G ID x\nEI EMC 0 0 9 9 re f",
     true, "0 0 1 rg 0 0 9 9 re f"},
    {"NestedArtifactsGoWhole", "/Artifact BMC a /Artifact BMC b EMC c EMC 3 w", true, "3 w"},
    // Text shown in a text object that goes on after the sequence moves what follows: it stays,
    // unseen.
    {"TextGoingOnAfterItStaysInvisible", "BT /F1 12 Tf 10 10 Td /Artifact BMC (Draft) Tj EMC (x) Tj ET", true,
     "BT /F1 12 Tf 10 10 Td 3 Tr (Draft) Tj 0 Tr (x) Tj ET"},
    {"TextGoingOnKeepsItsRenderMode", "BT 2 Tr /Artifact BMC 1 0 0 1 5 5 Tm (D) ' EMC (x) Tj ET", true,
     "BT 2 Tr 1 0 0 1 5 5 Tm 3 Tr (D) ' 2 Tr (x) Tj ET"},
    {"TextObjectOpenedInsideGoesOnAfter", "/Artifact BMC BT 10 10 Td (W) Tj EMC (x) Tj ET", true,
     "BT 10 10 Td 3 Tr (W) Tj 0 Tr (x) Tj ET"},
    {"TextObjectClosedInsideKeepsItsEnd", "BT 10 10 Td /Artifact BMC (W) Tj ET EMC 2 w", true, "BT 10 10 Td ET 2 w"},
    {"NoArtifact", "/Span BMC 0 0 m S EMC", false, ""},
    {"TagOnlyLikeArtifact", "/ArtifactX BMC 0 0 m S EMC", false, ""},
    {"ArtifactAsAnotherOperand", "/Artifact gs 0 0 m S EMC", false, ""},
    {"WithoutMatchingEmc", "/Artifact BMC 0 0 m S", false, ""},
    {"SecondWithoutMatchingEmc", "/Artifact BMC a EMC /Artifact BMC b", false, ""},
    {"NestedWithoutItsEmc", "/Artifact BMC /Span BMC x EMC", false, ""},
    {"EmptyContent", "", false, ""},
};

class CutArtifacts : public testing::TestWithParam<CutCase> {};

// The result starts as "untouched" so a false return is also shown to leave the output string
// alone.
TEST_P(CutArtifacts, RemovesWholeSequencesOnly) {
    const CutCase& c = GetParam();
    std::string result = "untouched";
    EXPECT_EQ(CutArtifactSequences(c.content, result), c.cut);
    if (c.cut)
        EXPECT_EQ(Squeeze(result), c.kept);
    else
        EXPECT_EQ(result, "untouched");
}

// Test names come from the case names, so each must be unique and a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Cases, CutArtifacts, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// ---- the operation

// What every page draws: coloured squares in a saved state, then text in Helvetica.
const char kPageBody[] =
    "q 1 0 0 rg 10 10 60 60 re f Q q 0 0 1 rg 130 130 60 60 re f Q "
    "BT /F1 18 Tf 20 100 Td (Kept) Tj ET ";
// Resources dictionary given to every page, naming /F1 as Helvetica for the text in kPageBody and
// kWatermark.
const char kFont[] = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
// A grey mark across the whole page, the way watermarking tools write one.
const char kWatermark[] =
    "/Artifact <</Type /Pagination /Subtype /Watermark>> BDC q 0.5 g 0 0 200 200 re f "
    "BT /F1 30 Tf 20 90 Td (EMC DRAFT) Tj ET Q EMC ";

// Opens the file, loads the page at a zero-based index and returns the decoded bytes of its
// /Contents stream as text.
std::string PageContent(const std::wstring& path, int index) {
    const mu::Document document = mu::OpenDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    const mu::PdfPage page = mu::Own(pdf_load_page, pdf.get(), index);
    const mu::Buffer data = mu::Own(pdf_load_stream, mu::Call(pdf_dict_get, page.get()->obj, PDF_NAME(Contents)));
    unsigned char* bytes = nullptr;
    // fz_buffer_storage points bytes at the buffer's data and returns its length; the std::string
    // built from them holds its own copy.
    const size_t length = mu::Call(fz_buffer_storage, data.get(), &bytes);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Each test gets a fresh temporary folder and a fixed out.pdf path inside it for the operation's
// result.
class RemoveWatermarkTest : public testing::Test {
protected:
    // RawPdf::Write takes a UTF-8 path, so the wide path is converted first.
    std::wstring Write(const rawpdf::RawPdf& pdf, const std::wstring& name) {
        const std::wstring path = folder.File(name);
        pdf.Write(WideToUtf8(path));
        return path;
    }
    // The ASSERTs return from this helper alone, not from the test, when counts or sizes differ.
    // This keeps pixel buffers of different sizes from being compared.
    void ExpectSamePicture(const std::wstring& actual, const std::wstring& expected, int pages) {
        ASSERT_EQ(PageCount(actual), pages);
        for (int index = 0; index < pages; ++index) {
            const Picture got = RenderPage(actual, index);
            const Picture want = RenderPage(expected, index);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            EXPECT_TRUE(got.rgb == want.rgb) << "page " << index + 1 << " differs";
        }
    }

    TempFolder folder;
    // Members are built in declaration order, so folder exists before this initializer calls
    // folder.File.
    std::wstring output = folder.File(L"out.pdf");
};

// Page 1 has the watermark after the body, page 2 before it, and page 3 inside a /P sequence,
// whose empty BDC ... EMC the clean file keeps.
TEST_F(RemoveWatermarkTest, PagesDrawAsIfTheWatermarkHadNeverBeenThere) {
    rawpdf::RawPdf marked;
    rawpdf::RawPdf clean;
    // Over the content, under it, nested in another marked sequence.
    marked.AddContentPage(std::string(kPageBody) + kWatermark, kFont);
    clean.AddContentPage(kPageBody, kFont);
    marked.AddContentPage(std::string(kWatermark) + kPageBody, kFont);
    clean.AddContentPage(kPageBody, kFont);
    marked.AddContentPage(std::string("/P <</MCID 0>> BDC ") + kWatermark + "EMC " + kPageBody, kFont);
    clean.AddContentPage(std::string("/P <</MCID 0>> BDC EMC ") + kPageBody, kFont);
    const std::wstring input = Write(marked, L"marked.pdf");
    const std::wstring expected = Write(clean, L"clean.pdf");
    // If the marked page already drew like the clean one, the later comparison would prove
    // nothing.
    ASSERT_FALSE(RenderPage(input, 0).rgb == RenderPage(expected, 0).rgb) << "the fixture shows its watermark";

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    ExpectSamePicture(output, expected, 3);
    // The watermark shows "(EMC DRAFT)", so a cut that ended at the EMC inside the string would
    // leave DRAFT behind.
    EXPECT_EQ(PageContent(output, 0).find("DRAFT"), std::string::npos);
}

TEST_F(RemoveWatermarkTest, SequenceSpreadOverTwoContentStreamsIsRemovedOnce) {
    rawpdf::RawPdf marked;
    // The artifact opens at the end of the first stream and its Q and EMC come at the start of the
    // second. Only the green square after EMC survives.
    const int first = marked.AddStream("", std::string(kPageBody) + "/Artifact BMC q 0.5 g 0 0 200 200 re f");
    const int second = marked.AddStream("", "Q EMC 0 1 0 rg 80 80 20 20 re f");
    marked.AddPage("/MediaBox [0 0 200 200] /Resources " + std::string(kFont) + " /Contents [" +
                   rawpdf::RawPdf::Ref(first) + " " + rawpdf::RawPdf::Ref(second) + "]");
    rawpdf::RawPdf clean;
    // The clean page has no q ... Q at all, since both halves of the saved state were inside the
    // sequence.
    clean.AddContentPage(std::string(kPageBody) + "0 1 0 rg 80 80 20 20 re f", kFont);
    const std::wstring input = Write(marked, L"marked.pdf");
    const std::wstring expected = Write(clean, L"clean.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    ExpectSamePicture(output, expected, 1);
}

TEST_F(RemoveWatermarkTest, PagesWithoutACompleteArtifactKeepTheirContent) {
    rawpdf::RawPdf pdf;
    const std::string plain = std::string(kPageBody) + "/Span BMC 0 0 m 10 10 l S EMC";
    // The grey fill here has no EMC, so it must still be drawn after the operation.
    const std::string unmatched = std::string(kPageBody) + "/Artifact BMC 0.5 g 0 0 200 200 re f";
    pdf.AddContentPage(plain, kFont);
    pdf.AddContentPage(unmatched, kFont);
    const std::wstring input = Write(pdf, L"input.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    // Rewritten in MuPDF's syntax, nothing cut: the grey of the unmatched sequence still covers
    // the second page.
    EXPECT_NE(PageContent(output, 0).find("/Span BMC"), std::string::npos);
    EXPECT_NE(PageContent(output, 1).find("/Artifact BMC"), std::string::npos);
    ExpectSamePicture(output, input, 2);
}

// A page as it is drawn after the artifact is cut, next to the same page drawn without it by
// other means: what follows the artifact draws the same.
struct StateCase {
    const char* name;
    std::string marked;
    std::string expected;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Each expected page draws without the artifact what should remain. In ScaleStays the kept 2 0 0 2
// cm doubles 10 10 20 20 re into 20 20 40 40. In ClipStays the kept 100 by 100 clip leaves only
// that much of the full-page blue. In TextAfterItInOneTextObjectStaysWhereItWas, DRAFT is drawn in
// white, unseen on the blank page, so Kept starts where DRAFT ended, and 0 g returns to black.
const StateCase kStateCases[] = {
    {"RedFooterStaysRed",
     "/Artifact <</Type /Pagination /Subtype /Watermark>> BDC 1 0 0 rg 0 0 200 200 re f EMC 20 20 160 20 re f",
     "1 0 0 rg 20 20 160 20 re f"},
    {"ScaleStays", "/Artifact BMC 2 0 0 2 0 0 cm 0.5 g 0 0 100 100 re f EMC 0 0 1 rg 10 10 20 20 re f",
     "0 0 1 rg 20 20 40 40 re f"},
    {"WideDashedLineStays", "/Artifact BMC 0 1 0 RG 12 w [6 6] 0 d 0 190 m 200 190 l S EMC 20 100 m 180 100 l S",
     "0 1 0 RG 12 w [6 6] 0 d 20 100 m 180 100 l S"},
    {"FontSizeAndColourStay",
     "/Artifact BMC BT /F1 40 Tf 0 0 1 rg 20 150 Td (DRAFT) Tj ET EMC BT 20 40 Td (Kept) Tj ET",
     "BT /F1 40 Tf 0 0 1 rg 20 40 Td (Kept) Tj ET"},
    {"TextAfterItInOneTextObjectStaysWhereItWas",
     "BT /F1 20 Tf 10 100 Td /Artifact BMC (DRAFT) Tj EMC (Kept) Tj ET",
     "BT /F1 20 Tf 10 100 Td 1 1 1 rg (DRAFT) Tj 0 g (Kept) Tj ET"},
    {"ClipStays", "/Artifact BMC 0 0 100 100 re W n 0.5 g 0 0 200 200 re f EMC 0 0 1 rg 0 0 200 200 re f",
     "0 0 1 rg 0 0 100 100 re f"},
};

// Mixing the fixture with the parameter interface gives each case its own folder, Write and
// ExpectSamePicture.
class WatermarkState : public RemoveWatermarkTest, public testing::WithParamInterface<StateCase> {};

TEST_P(WatermarkState, WhatFollowsTheArtifactDrawsAsBefore) {
    const StateCase& c = GetParam();
    rawpdf::RawPdf marked;
    marked.AddContentPage(c.marked, kFont);
    rawpdf::RawPdf clean;
    clean.AddContentPage(c.expected, kFont);
    const std::wstring input = Write(marked, L"marked.pdf");
    const std::wstring expected = Write(clean, L"expected.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    ExpectSamePicture(output, expected, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatermarkState, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A page that draws a form (which draws another), all with comments: the filter writes the page
// and both forms anew in its own syntax, without the comments.
TEST_F(RemoveWatermarkTest, PagesAndTheFormsTheyDrawAreNormalised) {
    // Both forms carry % comments, and the outer one is written with no blanks around q, Do and Q.
    rawpdf::RawPdf pdf;
    const int inner = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                                    "0 0 1 rg % blue\n10 10 50 50 re f");
    const int outer = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << "
                                    "/In " + rawpdf::RawPdf::Ref(inner) + " >> >>",
                                    "q/In Do Q% outer\n");
    pdf.AddContentPage("q % a note\n/Fm0 Do Q", "<< /XObject << /Fm0 " + rawpdf::RawPdf::Ref(outer) + " >> >>");
    const std::wstring input = Write(pdf, L"input.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    EXPECT_EQ(PageContent(output, 0).find('%'), std::string::npos);
    const mu::Document document = mu::OpenDocument(output);
    const mu::PdfDocument written = mu::PdfView(document);
    // Forms are looked up in the output by the object numbers they had in the input, so this
    // relies on the rewrite keeping those numbers.
    for (int number : {inner, outer}) {
        const mu::Object form = mu::Own(pdf_new_indirect, written.get(), number, 0);
        const mu::Buffer data = mu::Own(pdf_load_stream, form.get());
        unsigned char* bytes = nullptr;
        const size_t length = mu::Call(fz_buffer_storage, data.get(), &bytes);
        const std::string text(reinterpret_cast<const char*>(bytes), length);
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
    ExpectSamePicture(output, input, 1);
}

// Forms nested as deep as an input may nest them (deeper ones are refused when the file opens):
// the page is normalised and cut all the same, and nothing breaks on the way.
struct ChainCase {
    const char* name;
    // How many forms the chain has; the page draws the first.
    int forms;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ArtifactOverFormChain : public RemoveWatermarkTest, public testing::WithParamInterface<ChainCase> {};

TEST_P(ArtifactOverFormChain, IsCutWhateverTheDepth) {
    rawpdf::RawPdf pdf;
    // Form k draws form k + 1, slightly smaller; the last one fills a blue square.
    int next = 0;
    // Forms are added from the deepest up, so each can name the one already added. With forms = 3,
    // k = 2 fills the blue square, k = 1 draws it, k = 0 draws k = 1, and next ends as form 0's
    // number for /X0.
    for (int k = GetParam().forms - 1; k >= 0; --k) {
        const std::string resources =
            next == 0 ? "" : " /Resources << /XObject << /X " + rawpdf::RawPdf::Ref(next) + " >> >>";
        const std::string content = next == 0 ? "0 0 1 rg 0 0 50 50 re f" : "q 0.99 0 0 0.99 1 1 cm /X Do Q";
        next = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]" + resources, content);
    }
    // The red full-page artifact comes before the chain, so cutting it and keeping /X0 Do both
    // have to work over the full nesting.
    pdf.AddContentPage("/Artifact BMC 1 0 0 rg 0 0 200 200 re f EMC q /X0 Do Q 0 0 10 10 re f",
                       "<< /XObject << /X0 " + rawpdf::RawPdf::Ref(next) + " >> >>");
    const std::wstring input = Write(pdf, L"chain.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    const std::string content = PageContent(output, 0);
    EXPECT_EQ(content.find("Artifact"), std::string::npos) << content;
    EXPECT_NE(content.find("/X0 Do"), std::string::npos) << content;
}

INSTANTIATE_TEST_SUITE_P(Depths, ArtifactOverFormChain,
                         testing::Values(ChainCase{"Forms20", 20}, ChainCase{"FormsAtTheLimit", mu::kMaxContentNesting}),
                         [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Chains whose links all share one resources dictionary that names every link: a filter that
// rewrites a link at each place it is named rewrites link k of a chain of n some n^k times. Each
// link is rewritten once, so a chain of 14 is done at once (at 10 it took over half a minute). A
// glyph's d0 or d1 stays its first operator.
struct SharedChainCase {
    const char* name;
    // The file, and the object numbers of the links' content streams.
    std::function<rawpdf::RawPdf(int links, std::vector<int>& streams)> file;
    // Length of the chain; link k draws link k + 1 and the last one paints.
    int links;
    const char* firstOperator;  // what each link's rewritten content begins with
    // MuPDF draws no Type3 glyph inside another, so the file written cannot be read back as the
    // input reads: such a chain fails, but at once.
    bool readsBack;
};

void PrintTo(const SharedChainCase& c, std::ostream* os) { *os << c.name; }

// Link k (object 2 + k) is named /Lk; the shared dictionary comes after the links' objects.
std::string LinkNames(int links) {
    std::string names;
    for (int k = 1; k <= links; ++k)
        names += "/L" + std::to_string(k) + " " + rawpdf::RawPdf::Ref(2 + k) + " ";
    return names;
}

// The shared dictionary is referenced as object 3 + links before it exists and is added after the
// links to take that number. Every link's resources name every link, and each content starts with
// a % comment, so a comment surviving shows a link left unrewritten.
rawpdf::RawPdf FormsSharingResources(int links, std::vector<int>& streams) {
    rawpdf::RawPdf pdf;
    const std::string shared = rawpdf::RawPdf::Ref(3 + links);
    for (int k = 1; k <= links; ++k) {
        const std::string content = "% form\n" + (k == links ? std::string("0 0 1 rg 20 20 100 100 re f")
                                                              : "/L" + std::to_string(k + 1) + " Do");
        streams.push_back(pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + shared,
                                        content));
    }
    pdf.Add("<< /XObject << " + LinkNames(links) + ">> >>");
    pdf.AddContentPage("/Artifact BMC 1 0 0 rg 0 0 10 10 re f EMC /L1 Do", shared);
    return pdf;
}

// Fonts take objects 3 to 2 + links, their glyph streams the next links numbers (font k's /g is
// object 2 + links + k), and the shared dictionary comes last at 3 + 2 * links. Code 65 maps to
// /g, so each (A) shows that glyph. It either shows A in the next font or, for the last link,
// fills the glyph box.
rawpdf::RawPdf Type3FontsSharingResources(int links, std::vector<int>& streams) {
    rawpdf::RawPdf pdf;
    const std::string shared = rawpdf::RawPdf::Ref(3 + 2 * links);
    for (int k = 1; k <= links; ++k)
        pdf.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /g " + rawpdf::RawPdf::Ref(2 + links + k) +
                " >> /Encoding << /Type /Encoding /Differences [65 /g] >> /FirstChar 65 /LastChar 65 /Widths [1000] "
                "/Resources " + shared + " >>");
    for (int k = 1; k <= links; ++k) {
        const std::string content =
            "1000 0 d0 % glyph\n" + (k == links ? std::string("0 0 1000 1000 re f")
                                                 : "BT /L" + std::to_string(k + 1) + " 1000 Tf (A) Tj ET");
        streams.push_back(pdf.AddStream("", content));
    }
    pdf.Add("<< /Font << " + LinkNames(links) + ">> >>");
    pdf.AddContentPage("/Artifact BMC 1 0 0 rg 0 0 10 10 re f EMC BT /L1 60 Tf 100 100 Td (A) Tj ET", shared);
    return pdf;
}

class SharedResourceChain : public RemoveWatermarkTest, public testing::WithParamInterface<SharedChainCase> {};

TEST_P(SharedResourceChain, EveryLinkIsRewrittenOnce) {
    std::vector<int> streams;
    // The builder fills streams with the links' content object numbers as it adds them.
    const std::wstring input = Write(GetParam().file(GetParam().links, streams), L"chain.pdf");

    bool done = false;
    // The call's cost is checked for every kind, including the one whose result is not read back.
    const CallCost cost = MeasureCall([&] { done = PdfRemoveWatermark(input, output); });
    ExpectWithinBounds(cost);
    if (!GetParam().readsBack)
        return;
    ASSERT_TRUE(done);
    EXPECT_EQ(PageContent(output, 0).find("Artifact"), std::string::npos);
    const mu::Document document = mu::OpenDocument(output);
    const mu::PdfDocument written = mu::PdfView(document);
    for (int number : streams) {
        const mu::Object link = mu::Own(pdf_new_indirect, written.get(), number, 0);
        const mu::Buffer data = mu::Own(pdf_load_stream, link.get());
        unsigned char* bytes = nullptr;
        const size_t length = mu::Call(fz_buffer_storage, data.get(), &bytes);
        const std::string text(reinterpret_cast<const char*>(bytes), length);
        EXPECT_EQ(text.find('%'), std::string::npos) << "object " << number << ": " << text;
        // rfind(prefix, 0) == 0 tests that the text starts with the prefix. For Forms the prefix
        // is "", which any text passes.
        EXPECT_EQ(text.rfind(GetParam().firstOperator, 0), 0u) << "object " << number << ": " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedResourceChain,
                         testing::Values(SharedChainCase{"Forms", FormsSharingResources, 14, "", true},
                                         SharedChainCase{"Type3Glyphs", Type3FontsSharingResources, 14, "1000 0 d0", false},
                                         SharedChainCase{"OneType3Glyph", Type3FontsSharingResources, 1, "1000 0 d0", true}),
                         [](const testing::TestParamInfo<SharedChainCase>& info) { return std::string(info.param.name); });

TEST_F(RemoveWatermarkTest, AContentStreamSharedByTwoPagesIsCleanedOnBoth) {
    rawpdf::RawPdf pdf;
    // One stream object serves as /Contents of both pages, and both must come out without the
    // watermark.
    const int shared = pdf.AddStream("", std::string(kPageBody) + kWatermark);
    for (int page = 0; page < 2; ++page)
        pdf.AddPage("/MediaBox [0 0 200 200] /Resources " + std::string(kFont) + " /Contents " +
                    rawpdf::RawPdf::Ref(shared));
    rawpdf::RawPdf clean;
    clean.AddContentPage(kPageBody, kFont);
    clean.AddContentPage(kPageBody, kFont);
    const std::wstring input = Write(pdf, L"input.pdf");
    const std::wstring expected = Write(clean, L"clean.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    ExpectSamePicture(output, expected, 2);
}

TEST_F(RemoveWatermarkTest, OwnerProtectedInputStaysProtected) {
    const std::wstring input = folder.File(L"owner.pdf");
    // The fixture is written encrypted with an empty first password and "owner" as the second. The
    // operation must still succeed, the output must keep an encryption dictionary (crypt not
    // null), and its page must still render.
    WriteCornerPdf(input, {FixturePage()}, Encryption{"", "owner"});
    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    const mu::Document document = mu::OpenDocument(output);
    EXPECT_NE(mu::PdfView(document).get()->crypt, nullptr);
    EXPECT_EQ(RenderPage(output, 0).At(5, 5), Shade::Red);
}

}  // namespace
