// Compression: the document reads the same and is smaller, never larger, and an owner's
// protection survives.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/text_util.h"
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

}  // namespace
