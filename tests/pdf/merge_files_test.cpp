/*
 * Checks how PdfMergeFiles joins PDFs. Pages from every input are copied in input order, and
 * progress is reported as (total pages, pages done). The same file may be given twice, an input
 * with only an owner password is accepted, and an image that several pages share is copied once.
 * Bad input lists are refused with no progress report and no change to the folder. Fixture pages
 * differ in width, so width shows where each input page ended up.
 */
#include "pdf/ops/merge_files.h"

#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "pdf/mu/document.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

using Reports = std::vector<std::pair<int, int>>;

// Width in points from the page's bounds. Fixture pages are 300, 310, 320… wide, so the width
// tells which input page sits at an output index.
float PageWidth(const std::wstring& pdf, int index) {
    const fz_rect bounds = PageBounds(pdf, index);
    return bounds.x1 - bounds.x0;
}

TEST(MergeFiles, ConcatenatesInOrderWithProgress) {
    TempFolder folder;
    const std::wstring first = folder.File(L"two.pdf");
    const std::wstring second = folder.File(L"three.pdf");
    WriteCornerPdf(first, {SizedPage(300, 300), SizedPage(310, 300)});
    WriteCornerPdf(second, {SizedPage(320, 300), SizedPage(330, 300), SizedPage(340, 300)});
    const std::wstring output = folder.File(L"merged.pdf");
    Reports reports;
    ASSERT_TRUE(PdfMergeFiles([&](int total, int done) { reports.emplace_back(total, done); },
                              {first, second}, output));
    // Five pages in all: (5, 0) comes before any page is copied, then one report per page. The
    // count runs on across the second input and does not start again at 1.
    EXPECT_EQ(reports, (Reports{{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}));
    ASSERT_EQ(PageCount(output), 5);
    // Widths 300 and 310 come from the first input, then 320, 330 and 340 from the second, so page
    // i is 300 + 10i only if order is kept.
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(PageWidth(output, i), 300 + 10 * i) << "page " << i;
    // The last page's corner marks still render, which shows its content was copied, not only its
    // box.
    const Picture picture = RenderPage(output, 4);
    EXPECT_EQ(picture.At(15, 15), Shade::Red);
    EXPECT_EQ(picture.At(picture.width - 15, picture.height - 15), Shade::Black);
}

TEST(MergeFiles, SameFileTwice) {
    TempFolder folder;
    const std::wstring input = folder.File(L"two.pdf");
    WriteCornerPdf(input, {SizedPage(300, 300), SizedPage(310, 300)});
    const std::wstring output = folder.File(L"merged.pdf");
    // A null progress callback is accepted. The same path twice gives four pages, and index 2 is
    // the first page of the second copy, width 300.
    ASSERT_TRUE(PdfMergeFiles(nullptr, {input, input}, output));
    EXPECT_EQ(PageCount(output), 4);
    EXPECT_FLOAT_EQ(PageWidth(output, 2), 300);
}

// The image all pages of an input draw must stay one object in the output.
TEST(MergeFiles, SharedResourcesAreCopiedOnce) {
    TempFolder folder;
    const std::wstring shared = folder.File(L"shared.pdf");
    const std::wstring other = folder.File(L"other.pdf");
    WriteSharedImagePdf(shared, 3);
    WriteCornerPdf(other, {FixturePage()});
    const std::wstring output = folder.File(L"merged.pdf");
    // The one-page file goes first, so the shared image's pages are output indexes 1 to 3.
    ASSERT_TRUE(PdfMergeFiles(nullptr, {other, shared}, output));

    const mu::Document document = mu::OpenDocument(output);
    const mu::PdfDocument pdf = mu::PdfView(document);
    std::set<int> images;
    for (int i = 1; i <= 3; ++i) {
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf.get(), i);
        // Resources may be inherited from the page tree, so they are looked up with inheritance.
        // The object number of each page's Im0 goes into the set, and one number means one shared
        // object.
        pdf_obj* resources = mu::Call(pdf_dict_get_inheritable, page, PDF_NAME(Resources));
        pdf_obj* image = mu::Call(pdf_dict_getp, resources, "XObject/Im0");
        ASSERT_NE(image, nullptr);
        images.insert(mu::Call(pdf_to_num, image));
    }
    EXPECT_EQ(images.size(), 1u);
    const Picture picture = RenderPage(output, 2);
    // Pixel (100, 100) of page 2 is not white, so the image that stayed one object still draws.
    EXPECT_NE(picture.At(100, 100), Shade::White);
}

TEST(MergeFiles, OwnerPasswordOnlyInputIsReadable) {
    TempFolder folder;
    const std::wstring locked = folder.File(L"owner-only.pdf");
    const std::wstring plain = folder.File(L"plain.pdf");
    // Only an owner password is set. The merged first page keeps this input's red top-left corner,
    // and the plain input's green top-right corner.
    WriteCornerPdf(locked, {FixturePage()}, Encryption{"", "owner"});
    WriteCornerPdf(plain, {FixturePage()});
    const std::wstring output = folder.File(L"merged.pdf");
    ASSERT_TRUE(PdfMergeFiles(nullptr, {locked, plain}, output));
    const Picture picture = RenderPage(output, 0);
    EXPECT_EQ(picture.At(15, 15), Shade::Red);
    EXPECT_EQ(picture.At(picture.width - 15, 15), Shade::Green);
}

struct RefusedCase {
    const char* name;
    std::vector<const wchar_t*> inputs;
};

class MergeFilesRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(MergeFilesRefused, FailsWithoutOutputOrProgress) {
    TempFolder folder;
    WriteCornerPdf(folder.File(L"a.pdf"), {FixturePage()});
    WriteCornerPdf(folder.File(L"locked.pdf"), {FixturePage()}, Encryption{"user", "owner"});
    WriteEmptyPdf(folder.File(L"empty.pdf"));
    WritePng(folder.File(L"p.png"), 4, 4, 0xFF0000);
    WriteText(folder.File(L"text.pdf"), "plain words");
    // The listing before the call: a refused merge must leave it unchanged, which also rules out a
    // partial merged.pdf.
    const std::vector<std::wstring> before = folder.List();
    std::vector<std::wstring> inputs;
    for (const wchar_t* name : GetParam().inputs)
        inputs.push_back(folder.File(name));
    Reports reports;
    EXPECT_FALSE(PdfMergeFiles([&](int total, int done) { reports.emplace_back(total, done); },
                               inputs, folder.File(L"merged.pdf")));
    // No report at all: inputs are checked before the first page is copied.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(folder.List(), before);
}

// The cases are fewer than two inputs, a PNG, a user password, a text file named .pdf, a path that
// does not exist, and inputs without a single page.
const RefusedCase kRefusedCases[] = {
    {"NoInput", {}},
    {"OneInput", {L"a.pdf"}},
    {"ImageIsNoPdf", {L"a.pdf", L"p.png"}},
    {"PasswordProtected", {L"a.pdf", L"locked.pdf"}},
    {"NotAPdf", {L"text.pdf", L"a.pdf"}},
    {"Missing", {L"a.pdf", L"missing.pdf"}},
    {"NoPagesAtAll", {L"empty.pdf", L"empty.pdf"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MergeFilesRefused, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
