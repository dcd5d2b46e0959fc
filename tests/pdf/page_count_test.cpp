#include "pdf/ops/page_count.h"

#include <gtest/gtest.h>

#include "pdf/ops/is_pdf_file.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

struct KindCase {
    const char* name;
    const wchar_t* path;
    bool pdf;
};

class PdfFileKind : public testing::TestWithParam<KindCase> {};

TEST_P(PdfFileKind, DecidesByTheLastExtension) {
    EXPECT_EQ(IsPdfFile(GetParam().path), GetParam().pdf);
}

const KindCase kKindCases[] = {
    {"LowerCase", L"/home/u/a.pdf", true},
    {"UpperCase", L"/home/u/A.PDF", true},
    {"MixedCase", L"b.Pdf", true},
    {"NoDot", L"/home/u/pdf", false},
    {"LongerExtension", L"x.pdfa", false},
    {"TrailingBlank", L"x.pdf ", false},
    {"DotOnlyInAFolder", L"/home/u/my.pdf/report", false},
    {"EarlierPdfExtension", L"a.pdf.png", false},
    {"OnlyTheExtension", L".pdf", true},
    {"Empty", L"", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfFileKind, testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts while recording the notices shown; restores the default (no notifier) afterwards.
class PageCount : public testing::Test {
protected:
    void SetUp() override {
        SetPdfOpenFailureNotifier([this](const std::wstring& title, const std::wstring& text) {
            notices.push_back(title + L"|" + text);
        });
    }
    void TearDown() override { SetPdfOpenFailureNotifier(nullptr); }

    TempFolder folder;
    std::vector<std::wstring> notices;
};

const std::wstring kNotice = L"提示|文件打开失败，请检查文件是否正确！";

TEST_F(PageCount, CountsPdfPages) {
    const std::wstring pdf = folder.File(L"three.pdf");
    WriteCornerPdf(pdf, {FixturePage(), FixturePage(), FixturePage()});
    EXPECT_EQ(PdfGetPageCount(pdf), 3);
    EXPECT_TRUE(notices.empty());
}

TEST_F(PageCount, ImageIsOnePage) {
    const std::wstring png = folder.File(L"picture.png");
    WritePng(png, 4, 4, 0xFF0000);
    EXPECT_EQ(PdfGetPageCount(png), 1);
}

TEST_F(PageCount, DocumentWithoutPagesIsZeroWithoutNotice) {
    const std::wstring pdf = folder.File(L"empty.pdf");
    WriteEmptyPdf(pdf);
    EXPECT_EQ(PdfGetPageCount(pdf), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(PageCount, TextNamedPdfIsZeroWithNotice) {
    const std::wstring pdf = folder.File(L"text.pdf");
    WriteText(pdf, "just some words, no PDF at all\n");
    EXPECT_EQ(PdfGetPageCount(pdf), 0);
    EXPECT_EQ(notices, std::vector<std::wstring>{kNotice});
}

TEST_F(PageCount, MissingFileIsZeroWithNotice) {
    EXPECT_EQ(PdfGetPageCount(folder.File(L"nothing here.pdf")), 0);
    EXPECT_EQ(notices, std::vector<std::wstring>{kNotice});
}

TEST_F(PageCount, PasswordProtectedIsZeroWithNotice) {
    const std::wstring pdf = folder.File(L"locked.pdf");
    WriteCornerPdf(pdf, {FixturePage()}, Encryption{"user", "owner"});
    EXPECT_EQ(PdfGetPageCount(pdf), 0);
    EXPECT_EQ(notices, std::vector<std::wstring>{kNotice});
}

TEST_F(PageCount, OwnerPasswordAloneDoesNotLock) {
    const std::wstring pdf = folder.File(L"owner-only.pdf");
    WriteCornerPdf(pdf, {FixturePage(), FixturePage()}, Encryption{"", "owner"});
    EXPECT_EQ(PdfGetPageCount(pdf), 2);
    EXPECT_TRUE(notices.empty());
}

TEST_F(PageCount, WithoutNotifierJustZero) {
    SetPdfOpenFailureNotifier(nullptr);
    EXPECT_EQ(PdfGetPageCount(folder.File(L"missing.pdf")), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(PageCount, NonAsciiPath) {
    const std::wstring pdf = folder.File(L"文档 ü.pdf");
    WriteCornerPdf(pdf, {FixturePage()});
    EXPECT_EQ(PdfGetPageCount(pdf), 1);
}

}  // namespace
