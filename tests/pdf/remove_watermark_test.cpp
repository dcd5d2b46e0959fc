// Watermark removal: artifact sequences are cut by tokens (nesting, strings, comments and
// inline-image data taken into account), and what remains of a page draws exactly as before.

#include <gtest/gtest.h>

#include <sstream>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/remove_watermark.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// Tokens separated by single blanks, so cases read without counting spaces.
std::string Squeeze(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    std::string out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

struct CutCase {
    const char* name;
    std::string content;
    bool cut;
    std::string kept;  // squeezed; only when cut
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

const CutCase kCutCases[] = {
    {"PaginationArtifactInsideQ",
     "q /Artifact <</Type /Pagination /Subtype /Footer>> BDC 0 0 m 100 0 l S EMC Q", true, "q Q"},
    {"MarkedWithoutProperties", "/Artifact BMC 1 0 0 rg 0 0 10 10 re f EMC 0 0 1 rg 5 5 5 5 re f", true,
     "0 0 1 rg 5 5 5 5 re f"},
    {"PropertiesByName", "/Artifact /Prop1 BDC 0 0 m S EMC 2 w", true, "2 w"},
    {"TwoSequences", "/Artifact BMC a EMC 1 w /Artifact BMC b EMC 2 w", true, "1 w 2 w"},
    {"NestedInsideArtifact", "/Artifact BMC /Span BMC (x) Tj EMC 0 0 m S EMC 3 w", true, "3 w"},
    {"ArtifactInsideOtherSequence", "/P <</MCID 0>> BDC /Artifact BMC 0 0 m S EMC BT ET EMC", true,
     "/P <</MCID 0>> BDC BT ET EMC"},
    {"EmcInsideAString", "/Artifact BMC BT (EMC) Tj <454D43> Tj ET EMC 4 w", true, "4 w"},
    {"EmcInsideAComment", "/Artifact BMC % EMC\n0 0 m S EMC 5 w", true, "5 w"},
    {"EmcInsideInlineImageData", "/Artifact BMC BI /W 3 /H 1 /BPC 8 /CS /G ID EMC\nEI EMC 6 w", true, "6 w"},
    {"ArtifactOpeningAStateClosedAfter", "q /Artifact BMC q 1 0 0 1 5 5 cm EMC 0 0 m S Q Q", true,
     "q q 0 0 m S Q Q"},
    {"ArtifactClosingAnOuterState", "q /Artifact BMC Q EMC q 0 0 m S Q", true, "q Q q 0 0 m S Q"},
    {"NoArtifact", "/Span BMC 0 0 m S EMC", false, ""},
    {"TagOnlyLikeArtifact", "/ArtifactX BMC 0 0 m S EMC", false, ""},
    {"ArtifactAsAnotherOperand", "/Artifact gs 0 0 m S EMC", false, ""},
    {"WithoutMatchingEmc", "/Artifact BMC 0 0 m S", false, ""},
    {"SecondWithoutMatchingEmc", "/Artifact BMC a EMC /Artifact BMC b", false, ""},
    {"NestedWithoutItsEmc", "/Artifact BMC /Span BMC x EMC", false, ""},
    {"EmptyContent", "", false, ""},
};

class CutArtifacts : public testing::TestWithParam<CutCase> {};

TEST_P(CutArtifacts, RemovesWholeSequencesOnly) {
    const CutCase& c = GetParam();
    std::string result = "untouched";
    EXPECT_EQ(CutArtifactSequences(c.content, result), c.cut);
    if (c.cut)
        EXPECT_EQ(Squeeze(result), c.kept);
    else
        EXPECT_EQ(result, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, CutArtifacts, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// ---- the operation

// What every page draws: coloured squares in a saved state, then text in Helvetica.
const char kPageBody[] =
    "q 1 0 0 rg 10 10 60 60 re f Q q 0 0 1 rg 130 130 60 60 re f Q "
    "BT /F1 18 Tf 20 100 Td (Kept) Tj ET ";
const char kFont[] = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
// A grey mark across the whole page, the way watermarking tools write one.
const char kWatermark[] =
    "/Artifact <</Type /Pagination /Subtype /Watermark>> BDC q 0.5 g 0 0 200 200 re f "
    "BT /F1 30 Tf 20 90 Td (EMC DRAFT) Tj ET Q EMC ";

std::string PageContent(const std::wstring& path, int index) {
    const mu::Document document = mu::OpenDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    const mu::PdfPage page = mu::Own(pdf_load_page, pdf.get(), index);
    const mu::Buffer data = mu::Own(pdf_load_stream, mu::Call(pdf_dict_get, page.get()->obj, PDF_NAME(Contents)));
    unsigned char* bytes = nullptr;
    const size_t length = mu::Call(fz_buffer_storage, data.get(), &bytes);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

class RemoveWatermarkTest : public testing::Test {
protected:
    std::wstring Write(const rawpdf::RawPdf& pdf, const std::wstring& name) {
        const std::wstring path = folder.File(name);
        pdf.Write(WideToUtf8(path));
        return path;
    }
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
    std::wstring output = folder.File(L"out.pdf");
};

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
    ASSERT_FALSE(RenderPage(input, 0).rgb == RenderPage(expected, 0).rgb) << "the fixture shows its watermark";

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    ExpectSamePicture(output, expected, 3);
    EXPECT_EQ(PageContent(output, 0).find("DRAFT"), std::string::npos);
}

TEST_F(RemoveWatermarkTest, SequenceSpreadOverTwoContentStreamsIsRemovedOnce) {
    rawpdf::RawPdf marked;
    const int first = marked.AddStream("", std::string(kPageBody) + "/Artifact BMC q 0.5 g 0 0 200 200 re f");
    const int second = marked.AddStream("", "Q EMC 0 1 0 rg 80 80 20 20 re f");
    marked.AddPage("/MediaBox [0 0 200 200] /Resources " + std::string(kFont) + " /Contents [" +
                   rawpdf::RawPdf::Ref(first) + " " + rawpdf::RawPdf::Ref(second) + "]");
    rawpdf::RawPdf clean;
    clean.AddContentPage(std::string(kPageBody) + "0 1 0 rg 80 80 20 20 re f", kFont);
    const std::wstring input = Write(marked, L"marked.pdf");
    const std::wstring expected = Write(clean, L"clean.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    ExpectSamePicture(output, expected, 1);
}

TEST_F(RemoveWatermarkTest, PagesWithoutACompleteArtifactKeepTheirContent) {
    rawpdf::RawPdf pdf;
    const std::string plain = std::string(kPageBody) + "/Span BMC 0 0 m 10 10 l S EMC";
    const std::string unmatched = std::string(kPageBody) + "/Artifact BMC 0.5 g 0 0 200 200 re f";
    pdf.AddContentPage(plain, kFont);
    pdf.AddContentPage(unmatched, kFont);
    const std::wstring input = Write(pdf, L"input.pdf");

    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    EXPECT_EQ(PageContent(output, 0), plain);
    EXPECT_EQ(PageContent(output, 1), unmatched);
    ExpectSamePicture(output, input, 2);
}

TEST_F(RemoveWatermarkTest, AContentStreamSharedByTwoPagesIsCleanedOnBoth) {
    rawpdf::RawPdf pdf;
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
    WriteCornerPdf(input, {FixturePage()}, Encryption{"", "owner"});
    ASSERT_TRUE(PdfRemoveWatermark(input, output));
    const mu::Document document = mu::OpenDocument(output);
    EXPECT_NE(mu::PdfView(document).get()->crypt, nullptr);
    EXPECT_EQ(RenderPage(output, 0).At(5, 5), Shade::Red);
}

}  // namespace
