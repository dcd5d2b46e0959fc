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

const std::wstring kUnreadable = L"提示|文件打开失败，请检查文件是否正确！";
const std::wstring kNotPdf = L"提示|选择的文件不是PDF文件";
const std::wstring kLocked = L"提示|该PDF文件受密码保护，无法打开。请先用“删除密码”功能移除密码，再添加该文件。";
const std::wstring kNoPages = L"提示|该PDF文件中没有页面，请检查文件是否正确！";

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

// Every file that cannot be counted gives 0 and exactly one notice, and the notice says why.
struct RefusedCase {
    const char* name;
    void (*make)(const std::wstring& path);
    const std::wstring* notice;
};

const RefusedCase kRefusedCases[] = {
    {"TextNamedPdf", [](const std::wstring& p) { WriteText(p, "just some words, no PDF at all\n"); }, &kNotPdf},
    {"PngNamedPdf", [](const std::wstring& p) { WritePng(p, 4, 4, 0x00FF00); }, &kNotPdf},
    {"EmptyFile", [](const std::wstring& p) { WriteText(p, ""); }, &kNotPdf},
    {"Missing", [](const std::wstring&) {}, &kUnreadable},
    {"HeaderThenGarbage", [](const std::wstring& p) { WriteText(p, "%PDF-1.7\n\x01\x02 not objects\n"); }, &kUnreadable},
    {"PasswordLocked", [](const std::wstring& p) { WriteCornerPdf(p, {FixturePage()}, Encryption{"user", "owner"}); },
     &kLocked},
    {"NoPages", [](const std::wstring& p) { WriteEmptyPdf(p); }, &kNoPages},
};

class RefusedFile : public PageCount, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, IsZeroWithOneTrueNotice) {
    const std::wstring pdf = folder.File(L"input.pdf");
    GetParam().make(pdf);
    EXPECT_EQ(PdfGetPageCount(pdf), 0);
    EXPECT_EQ(notices, std::vector<std::wstring>{*GetParam().notice});
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFile, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
