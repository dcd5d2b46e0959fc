/*
 * Tests that IsPdfFile decides by the last extension alone, and that PdfGetPageCount counts PDF
 * pages, treats an image as one page, and returns 0 with exactly one notice for any file it cannot
 * count. The PageCount fixture installs a notifier that records each notice as "title|text" and
 * removes it in TearDown, so the next test starts without one; RefusedFile and LyingPageTree
 * inherit that fixture. The lying-tree cases check that a claimed /Count bounds the count but
 * never adds pages, and that rendering and merging stop at the same page.
 */
#include "pdf/ops/page_count.h"

#include <gtest/gtest.h>

#include <ostream>

#include "pdf/ops/is_pdf_file.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/render_pages.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

// `pdf` is what IsPdfFile must answer for `path`; `name` only labels the generated test.
struct KindCase {
    const char* name;
    const wchar_t* path;
    bool pdf;
};

class PdfFileKind : public testing::TestWithParam<KindCase> {};

TEST_P(PdfFileKind, DecidesByTheLastExtension) {
    EXPECT_EQ(IsPdfFile(GetParam().path), GetParam().pdf);
}

// Only the text after the last dot counts, compared without regard to case: "a.pdf.png" is
// refused, ".pdf" is accepted, "x.pdf " fails because the blank belongs to the extension, and a
// dot in a folder name ("my.pdf/report") is no extension at all.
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
        // Title and text are joined with "|" so that one string can be compared with the constants
        // below, which are written the same way.
        SetPdfOpenFailureNotifier([this](const std::wstring& title, const std::wstring& text) {
            notices.push_back(title + L"|" + text);
        });
    }
    // The notifier captures `this`, so it must be cleared before the fixture is destroyed, or a
    // later call could reach a dead object.
    void TearDown() override { SetPdfOpenFailureNotifier(nullptr); }

    TempFolder folder;
    std::vector<std::wstring> notices;
};

// Each expected notice also gets a line naming the file appended to it; RefusedFile checks that
// combined form.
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

// A four-by-four PNG opens as one page, so images may be counted like PDFs.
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

// Every file is named input.pdf, so the content decides the notice: text, PNG or empty bytes give
// kNotPdf; a missing file or a PDF header followed by garbage gives kUnreadable; a user password
// gives kLocked; a PDF without pages gives kNoPages.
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

// Combines the recording fixture with a parameter, so each refused case sees the notices collected
// during its own call.
class RefusedFile : public PageCount, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, IsZeroWithOneTrueNotice) {
    const std::wstring pdf = folder.File(L"input.pdf");
    GetParam().make(pdf);
    EXPECT_EQ(PdfGetPageCount(pdf), 0);
    // Which file it is about comes on a line of its own.
    EXPECT_EQ(notices, std::vector<std::wstring>{*GetParam().notice + L"\n文件：" + pdf});
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFile, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With an empty user password the file opens without asking, so both pages count and no kLocked
// notice is given.
TEST_F(PageCount, OwnerPasswordAloneDoesNotLock) {
    const std::wstring pdf = folder.File(L"owner-only.pdf");
    WriteCornerPdf(pdf, {FixturePage(), FixturePage()}, Encryption{"", "owner"});
    EXPECT_EQ(PdfGetPageCount(pdf), 2);
    EXPECT_TRUE(notices.empty());
}

// The notifier is cleared before the call, so a missing file still gives 0 but nothing is
// recorded.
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

// `pages` is how many pages the file really holds and `claimed` the /Count written into the tree,
// kept as text so it can exceed an int; `nested` is passed through to WriteLyingPageTreePdf and
// set only by InnerNodeLiesToo; `counted` is the expected result.
struct LyingTreeCase {
    const char* name;
    int pages;
    const char* claimed;
    bool nested;
    int counted;
};

void PrintTo(const LyingTreeCase& c, std::ostream* os) { *os << c.name; }

class LyingPageTree : public PageCount, public testing::WithParamInterface<LyingTreeCase> {};

// A few KB may claim billions of pages; only the pages that can be loaded count.
TEST_P(LyingPageTree, CountsThePagesThatCanBeLoaded) {
    const LyingTreeCase& c = GetParam();
    const std::wstring pdf = folder.File(L"lying.pdf");
    WriteLyingPageTreePdf(pdf, c.pages, c.claimed, c.nested);
    EXPECT_EQ(PdfGetPageCount(pdf), c.counted);
    // A first page with x1 = 200 shows that counting started at the real page 1; when no page is
    // expected, the fallback 200 makes this check pass trivially.
    EXPECT_EQ(c.counted > 0 ? PageBounds(pdf, 0).x1 : 200, 200) << "the first page is page 1";
}

// The count is the smaller of the claim and the pages that exist: 3 pages claiming 2000000000
// gives 3, 4 pages claiming 2 gives 2, and 0 pages gives 0.
const LyingTreeCase kLyingTreeCases[] = {
    {"TwoBillion", 3, "2000000000", false, 3},
    {"AboveInt", 3, "99999999999", false, 3},
    {"IntMax", 5, "2147483647", false, 5},
    {"OneTooMany", 7, "8", false, 7},
    {"Honest", 4, "4", false, 4},
    {"FewerClaimed", 4, "2", false, 2},
    {"InnerNodeLiesToo", 3, "2000000000", true, 3},
    {"OnePage", 1, "2000000000", false, 1},
    {"NoPageBehindTheClaim", 0, "2000000000", false, 0},
};

// Rendering and merging go by the same count: every page that exists, and nothing after it.
TEST_F(PageCount, OperationsTakeThePagesTheTreeHolds) {
    const std::wstring pdf = folder.File(L"lying.pdf");
    WriteLyingPageTreePdf(pdf, 3, "2000000000");
    PageRenderOptions options;
    options.outDir = folder.File(L"pictures");
    EXPECT_EQ(PdfRenderPagesToPng(pdf, options).size(), 3u);
    // Page 4 lies past the three real pages, so it must yield no picture even though the claim is
    // far higher.
    options.page = 4;
    EXPECT_TRUE(PdfRenderPagesToPng(pdf, options).empty());

    const std::wstring plain = folder.File(L"plain.pdf");
    WriteCornerPdf(plain, {FixturePage()});
    const std::wstring merged = folder.File(L"merged.pdf");
    ASSERT_TRUE(PdfMergeFiles(nullptr, {pdf, plain}, merged));
    // Qualified because inside this test the name PageCount refers to the fixture class, which
    // hides the helper; 3 lying pages plus 1 plain page give 4.
    EXPECT_EQ(pdftest::PageCount(merged), 4);
    EXPECT_EQ(PageBounds(merged, 2).x1, 220) << "the third page of the lying file";
}

INSTANTIATE_TEST_SUITE_P(Trees, LyingPageTree, testing::ValuesIn(kLyingTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
