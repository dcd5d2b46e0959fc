// Compression: the document reads the same and is smaller, never larger, and an owner's
// protection survives.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/ops/compress.h"
#include "pdf_test_support.h"
#include "tests/fixtures/page_text.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {


uintmax_t SizeOf(const std::wstring& path) { return std::filesystem::file_size(WideToUtf8(path)); }

bool IsEncrypted(const std::wstring& path) {
    const mu::Document document = mu::OpenDocument(path);
    return mu::PdfView(document).get()->crypt != nullptr;
}

class CompressTest : public testing::Test {
protected:
    TempFolder folder;
    std::wstring output = folder.File(L"out.pdf");
};

TEST_F(CompressTest, LooseDocumentShrinksAndReadsTheSame) {
    rawpdf::RawPdf pdf;
    const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    for (int page = 1; page <= 3; ++page) {
        std::string content = "BT /F1 12 Tf 20 170 Td (Page " + std::to_string(page) + " of three) Tj ET\n";
        for (int line = 0; line < 40; ++line)
            content += "0 0 1 rg 10 10 20 20 re f\n";  // uncompressed and repetitive
        pdf.AddContentPage(content, font);
    }
    pdf.AddStream("", std::string(20000, 'x'));  // referenced by nothing
    const std::wstring input = folder.File(L"loose.pdf");
    pdf.Write(WideToUtf8(input));

    ASSERT_TRUE(PdfCompress(input, output));
    EXPECT_LT(SizeOf(output) * 4, SizeOf(input));
    ASSERT_EQ(PageCount(output), 3);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(pagetext::PageText(output, index), pagetext::PageText(input, index));
        EXPECT_TRUE(RenderPage(output, index).rgb == RenderPage(input, index).rgb) << "page " << index + 1;
    }
}

TEST_F(CompressTest, CompressingAgainNeverGrowsTheFile) {
    const std::wstring input = folder.File(L"input.pdf");
    WriteSharedImagePdf(input, 3);
    const std::wstring once = folder.File(L"once.pdf");
    ASSERT_TRUE(PdfCompress(input, once));
    EXPECT_LE(SizeOf(once), SizeOf(input));
    ASSERT_TRUE(PdfCompress(once, output));
    EXPECT_LE(SizeOf(output), SizeOf(once));
    EXPECT_EQ(PageCount(output), 3);
}

TEST_F(CompressTest, AFileThatCannotShrinkIsCopied) {
    // As small as a PDF gets: without even a cross-reference table, which any re-save adds.
    const std::wstring input = folder.File(L"tiny.pdf");
    WriteText(input,
              "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>"
              "endobj 3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>endobj trailer<</Root 1 0 R>>");
    ASSERT_EQ(PageCount(input), 1);
    ASSERT_TRUE(PdfCompress(input, output));
    EXPECT_EQ(ReadBytes(output), ReadBytes(input));
}

TEST_F(CompressTest, OwnerProtectionIsKept) {
    const std::wstring input = folder.File(L"owner.pdf");
    WriteCornerPdf(input, {FixturePage(), FixturePage()}, Encryption{"", "owner"});
    ASSERT_TRUE(IsEncrypted(input));
    ASSERT_TRUE(PdfCompress(input, output));
    EXPECT_TRUE(IsEncrypted(output));
    EXPECT_EQ(PageCount(output), 2);
    EXPECT_EQ(RenderPage(output, 1).At(5, 5), Shade::Red);
}

// ---- pages that draw one content stream

// What every page draws: a square in the colour of the form /Fm0 of its resources, over a text.
const std::string kSharedContent =
    "BT /F1 12 Tf 20 170 Td (Shared) Tj ET 1 0 0 1 20 20 cm 0.5 g 0 0 40 40 re f /Fm0 Do";
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// Referenced by nothing: compressing always gains, so the copy is the one compressed.
const std::string kLoose = "<< /Length 20000 >>\nstream\n" + std::string(20000, 'x') + "\nendstream";

// A form that fills a 30 x 30 square in `colour` ("r g b").
int AddSquareForm(rawpdf::RawPdf& pdf, const std::string& colour) {
    return pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", colour + " rg 5 5 30 30 re f");
}

std::string Resources(int font, int form) {
    return "<< /Font << /F1 " + rawpdf::RawPdf::Ref(font) + " >> /XObject << /Fm0 " + rawpdf::RawPdf::Ref(form) +
           " >> >>";
}

// `pages` page objects that all list one content stream and one resource dictionary.
std::string PagesSharingAStream(int pages) {
    rawpdf::RawPdf pdf;
    const int content = pdf.AddStream("", kSharedContent);
    const int resources = pdf.Add(Resources(pdf.Add(kFont), AddSquareForm(pdf, "0 0 1")));
    for (int page = 0; page < pages; ++page)
        pdf.AddPage("/MediaBox [0 0 200 200] /Resources " + rawpdf::RawPdf::Ref(resources) + " /Contents " +
                    rawpdf::RawPdf::Ref(content));
    pdf.Add(kLoose);
    return pdf.Bytes();
}

// The same through one array object that lists the stream.
std::string PagesSharingAnArray(int pages) {
    rawpdf::RawPdf pdf;
    const int contents = pdf.Add("[" + rawpdf::RawPdf::Ref(pdf.AddStream("", kSharedContent)) + "]");
    const int resources = pdf.Add(Resources(pdf.Add(kFont), AddSquareForm(pdf, "0 0 1")));
    for (int page = 0; page < pages; ++page)
        pdf.AddPage("/MediaBox [0 0 200 200] /Resources " + rawpdf::RawPdf::Ref(resources) + " /Contents " +
                    rawpdf::RawPdf::Ref(contents));
    pdf.Add(kLoose);
    return pdf.Bytes();
}

// One stream drawn by pages whose resources differ: the form each page's /Fm0 names fills its
// square red, green or blue in turn.
std::string PagesSharingAStreamWithTheirOwnResources(int pages) {
    rawpdf::RawPdf pdf;
    const int content = pdf.AddStream("", kSharedContent);
    const int font = pdf.Add(kFont);
    const char* colours[] = {"1 0 0", "0 1 0", "0 0 1"};
    for (int page = 0; page < pages; ++page)
        pdf.AddPage("/MediaBox [0 0 200 200] /Resources " + Resources(font, AddSquareForm(pdf, colours[page % 3])) +
                    " /Contents " + rawpdf::RawPdf::Ref(content));
    pdf.Add(kLoose);
    return pdf.Bytes();
}

// One page object that the root lists `pages` times.
std::string OnePageListed(int pages) {
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += "3 0 R ";
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + Resources(4, 5) +
             " /Contents 6 0 R >>",
         kFont,
         "<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] /Length 22 >>\nstream\n0 0 1 rg 5 5 30 30 re f\nendstream",
         "<< /Length " + std::to_string(kSharedContent.size()) + " >>\nstream\n" + kSharedContent + "\nendstream",
         kLoose});
}

struct SharingCase {
    const char* name;
    std::function<std::string(int pages)> file;
};

void PrintTo(const SharingCase& c, std::ostream* os) { *os << c.name; }

const SharingCase kSharings[] = {
    {"DistinctPagesSharingAStream", PagesSharingAStream},
    {"DistinctPagesSharingAnArray", PagesSharingAnArray},
    {"PagesWithTheirOwnResourcesSharingAStream", PagesSharingAStreamWithTheirOwnResources},
    {"OnePageListedManyTimes", OnePageListed},
};

// The decoded length of what page `index` of `path` draws (all its content streams).
size_t ContentLength(const std::wstring& path, int index) {
    const mu::Document document = mu::OpenDocument(path);
    pdf_obj* page = mu::Call(pdf_lookup_page_obj, mu::PdfView(document).get(), index);
    pdf_obj* contents = mu::Call(pdf_dict_get, page, PDF_NAME(Contents));
    std::vector<pdf_obj*> streams = {contents};
    if (mu::Call(pdf_is_array, contents)) {
        streams.clear();
        for (int i = 0; i < mu::Call(pdf_array_len, contents); ++i)
            streams.push_back(mu::Call(pdf_array_get, contents, i));
    }
    size_t budget = mu::kPageContentBudget;
    size_t length = 0;
    for (pdf_obj* stream : streams)
        length += mu::LoadContentWithin(stream, budget).get()->len;
    return length;
}

class SharedContentCompress : public testing::TestWithParam<SharingCase> {
protected:
    // Compresses the case's file of `pages` pages into the folder; returns the input's path.
    std::wstring Compressed(int pages, const std::wstring& output) {
        const std::wstring input = folder.File(L"in" + std::to_wstring(pages) + L".pdf");
        WriteText(input, GetParam().file(pages));
        EXPECT_TRUE(PdfCompress(input, output));
        return input;
    }

    TempFolder folder;
};

TEST_P(SharedContentCompress, EachPageDrawsOnePageOfContent) {
    // Cleaning the one content once for each page that lists it made it longer every time: the
    // copy drew a content as long as its pages together (and took the square of them to make).
    constexpr int kPages = 64;
    const std::wstring single = folder.File(L"single.pdf");
    Compressed(1, single);
    const std::wstring output = folder.File(L"out.pdf");
    const std::wstring input = Compressed(kPages, output);
    ASSERT_EQ(PageCount(output), kPages);
    const size_t onePage = ContentLength(single, 0);
    for (int index = 0; index < kPages; ++index) {
        EXPECT_LE(ContentLength(output, index), onePage + 16) << "page " << index + 1;
        EXPECT_TRUE(RenderPage(output, index).rgb == RenderPage(input, index).rgb) << "page " << index + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedContentCompress, testing::ValuesIn(kSharings),
                         [](const auto& info) { return std::string(info.param.name); });

// `pages` pages that list one content stream and one resource dictionary, which also names a
// picture the content never draws.
std::string PagesSharingResourcesWithAnUnusedPicture(int pages) {
    rawpdf::RawPdf pdf;
    const int content = pdf.AddStream("", kSharedContent);
    const int picture = pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                      "/BitsPerComponent 8",
                                      std::string(4, '\x80'));
    const int resources = pdf.Add("<< /Font << /F1 " + rawpdf::RawPdf::Ref(pdf.Add(kFont)) + " >> /XObject << /Fm0 " +
                                  rawpdf::RawPdf::Ref(AddSquareForm(pdf, "0 0 1")) + " /Unused " +
                                  rawpdf::RawPdf::Ref(picture) + " >> >>");
    for (int page = 0; page < pages; ++page)
        pdf.AddPage("/MediaBox [0 0 200 200] /Resources " + rawpdf::RawPdf::Ref(resources) + " /Contents " +
                    rawpdf::RawPdf::Ref(content));
    pdf.Add(kLoose);
    return pdf.Bytes();
}

TEST_F(CompressTest, PagesSharingACleanedContentAllGetItsResources) {
    // Cleaning keeps only the resources the content draws: the first page's content is cleaned,
    // and every page that draws it must draw it with the resources cleaned with it.
    constexpr int kPages = 4;
    const std::wstring input = folder.File(L"shared.pdf");
    WriteText(input, PagesSharingResourcesWithAnUnusedPicture(kPages));
    ASSERT_TRUE(PdfCompress(input, output));
    const mu::Document document = mu::OpenDocument(output);
    pdf_document* pdf = mu::PdfView(document).get();
    ASSERT_EQ(mu::Call(pdf_count_pages, pdf), kPages);
    pdf_obj* first = mu::Call(pdf_dict_get, mu::Call(pdf_lookup_page_obj, pdf, 0), PDF_NAME(Resources));
    EXPECT_EQ(mu::Call(pdf_dict_getp, first, "XObject/Unused"), nullptr) << "the first page's content was cleaned";
    for (int index = 0; index < kPages; ++index) {
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf, index);
        pdf_obj* resources = mu::Call(pdf_dict_get, page, PDF_NAME(Resources));
        EXPECT_EQ(mu::Call(pdf_dict_getp, resources, "XObject/Unused"), nullptr) << "page " << index + 1;
        EXPECT_EQ(mu::Call(pdf_objcmp_resolve, resources, first), 0) << "page " << index + 1;
        EXPECT_TRUE(RenderPage(output, index).rgb == RenderPage(input, index).rgb) << "page " << index + 1;
    }
}

// ---- inline images whose colour space is a name of the resources

// A 1-bit picture of 8 x 8 red and green stripes, its colour space named /CS1, 100 points wide.
const std::string kInlineImage =
    "q 100 0 0 100 20 20 cm BI /W 8 /H 8 /BPC 1 /CS /CS1 ID \xAA\x55\xAA\x55\xAA\x55\xAA\x55 EI Q";
const std::string kNamedSpaces = "/ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>";

struct InlineImageCase {
    const char* name;
    std::string (*file)();
};

void PrintTo(const InlineImageCase& c, std::ostream* os) { *os << c.name; }

// The page draws the picture, its resources name the colour space.
std::string InlineImageOnThePage() {
    rawpdf::RawPdf pdf;
    pdf.AddContentPage(kInlineImage, "<< " + kNamedSpaces + " >>");
    pdf.Add(kLoose);
    return pdf.Bytes();
}

// A form that draws the picture, its resources naming the colour space.
int AddInlineImageForm(rawpdf::RawPdf& pdf) {
    return pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << " + kNamedSpaces + " >>",
                         kInlineImage);
}

// A form of the page draws it.
std::string InlineImageInAForm() {
    rawpdf::RawPdf pdf;
    const int form = AddInlineImageForm(pdf);
    pdf.AddContentPage("/Fm0 Do", "<< /XObject << /Fm0 " + rawpdf::RawPdf::Ref(form) + " >> >>");
    pdf.Add(kLoose);
    return pdf.Bytes();
}

// An annotation's appearance draws it.
std::string InlineImageInAnAppearance() {
    rawpdf::RawPdf pdf;
    const int appearance = AddInlineImageForm(pdf);
    const int annotation = pdf.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 200 200] /AP << /N " +
                                   rawpdf::RawPdf::Ref(appearance) + " >> >>");
    pdf.AddContentPage("", "<< >>", "0 0 200 200", "/Annots [" + rawpdf::RawPdf::Ref(annotation) + "]");
    pdf.Add(kLoose);
    return pdf.Bytes();
}

class InlineImageCompress : public CompressTest, public testing::WithParamInterface<InlineImageCase> {};

TEST_P(InlineImageCompress, DrawsAsBefore) {
    // MuPDF's cleaning gave the content new resources without the colour space: the picture no
    // longer drew, and the written-file check refused the copy.
    const std::wstring input = folder.File(L"inline.pdf");
    WriteText(input, GetParam().file());
    const Picture before = RenderPage(input, 0);
    ASSERT_GT(CountShade(before, Shade::Red), 1000);
    ASSERT_GT(CountShade(before, Shade::Green), 1000);
    ASSERT_TRUE(PdfCompress(input, output));
    EXPECT_TRUE(RenderPage(output, 0).rgb == before.rgb);
}

INSTANTIATE_TEST_SUITE_P(Cases, InlineImageCompress,
                         testing::Values(InlineImageCase{"OnThePage", InlineImageOnThePage},
                                         InlineImageCase{"InAForm", InlineImageInAForm},
                                         InlineImageCase{"InAnAppearance", InlineImageInAnAppearance}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
