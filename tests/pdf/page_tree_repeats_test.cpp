// A page tree that reaches one of its branches more than once is damaged: a few KB whose branches
// each list their child twice stand for a billion pages that are all one page. Every operation
// that counts pages refuses such a file quickly, writes nothing and leaves nothing behind. A page
// object listed many times is no damage, and costs no more than its listings.

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "array_reads.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/page_text.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>";
const std::string kContent = "<< /Length 24 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream";

// `levels` branches one below the other, each listing the next twice: 2^levels pages, all the
// one page object at the bottom.
std::string RepeatedBranches(int levels) {
    // 1 catalogue, 2 the root branch, 3 the content, 4 the page, 5.. the branches below the root.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", kContent,
                                        "<< /Type /Page /MediaBox [0 0 200 200] /Contents 3 0 R >>"};
    const auto branch = [&](int level) { return level == 0 ? 2 : 4 + level; };
    for (int level = 0; level < levels; ++level) {
        const std::string child = level + 1 == levels ? "4 0 R" : std::to_string(branch(level + 1)) + " 0 R";
        const std::string parent = level == 0 ? "" : " /Parent " + std::to_string(branch(level - 1)) + " 0 R";
        const std::string body = "<< /Type /Pages /Kids [" + child + " " + child + "] /Count " +
                                 std::to_string(1LL << (levels - level)) + parent + " >>";
        if (level == 0)
            objects[1] = body;
        else
            objects.push_back(body);
    }
    return rawpdf::FileFromObjects(objects);
}

// The root lists one page object `listings` times.
std::string RepeatedPage(int listings) {
    std::string kids;
    for (int i = 0; i < listings; ++i)
        kids += "4 0 R ";
    return rawpdf::FileFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(listings) + " >>",
                                    kContent, kPage});
}

struct TreeCase {
    const char* name;
    std::function<std::string()> file;
};

const TreeCase kTrees[] = {
    {"BranchesRepeatedToABillionPages", [] { return RepeatedBranches(30); }},
    {"BranchesRepeatedTo256Pages", [] { return RepeatedBranches(8); }},
    {"OneBranchListedTwice", [] { return RepeatedBranches(2); }},
};

const PageNumberPosition kBottomCentre = 3;
const PageNumberFormat kOfTotal = 1;

// The operations that count pages (organizing takes the pages the user listed).
std::vector<OperationCase> CountingOperations() { return HostileOperationsExcept({"Organize"}); }

class RepeatingPageTree : public testing::TestWithParam<std::tuple<TreeCase, OperationCase>> {};

TEST_P(RepeatingPageTree, IsRefusedQuicklyWithNothingWritten) {
    TempFolder folder;
    const std::wstring input = folder.File(L"tree.pdf");
    WriteText(input, std::get<0>(GetParam()).file());
    WriteSeal(folder);
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatingPageTree, testing::Combine(testing::ValuesIn(kTrees), testing::ValuesIn(CountingOperations())),
                         JoinedNames());

class RepeatingPageTreeCount : public testing::TestWithParam<TreeCase> {};

TEST_P(RepeatingPageTreeCount, IsADamagedFileToTheFileModel) {
    TempFolder folder;
    const std::wstring input = folder.File(L"tree.pdf");
    WriteText(input, GetParam().file());
    std::vector<std::wstring> notices;
    SetPdfOpenFailureNotifier([&](const std::wstring& title, const std::wstring& text) { notices.push_back(title + L"|" + text); });

    int count = -1;
    const CallCost cost = MeasureCall([&] { count = PdfGetPageCount(input); });
    SetPdfOpenFailureNotifier(nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(notices, std::vector<std::wstring>{L"提示|文件打开失败，请检查文件是否正确！\n文件：" + input});
    EXPECT_LT(cost.seconds, kMaxSeconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatingPageTreeCount, testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });

class RepeatedPageObject : public testing::TestWithParam<OperationCase> {};

TEST_P(RepeatedPageObject, IsWorkedOnLikeAnyPage) {
    TempFolder folder;
    const std::wstring input = folder.File(L"listed.pdf");
    WriteText(input, RepeatedPage(64));
    WriteSeal(folder);
    ExpectDoneWithinBounds(GetParam(), input, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatedPageObject, testing::ValuesIn(CountingOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatedPageObject, ThousandsOfListingsAreNumberedWithinBounds) {
    // Numbering the one object at every listing reads all the numbers added before each time, and
    // finding each listing by its number steps over all the listings before it: the work is
    // counted in array items read (array_reads.h).
    constexpr int kListings = 4096;
    TempFolder folder;
    const std::wstring input = folder.File(L"listed.pdf");
    WriteText(input, RepeatedPage(kListings));
    bool succeeded = false;
    const int64_t before = ArrayReads();
    const CallCost cost = MeasureCall([&] {
        succeeded = PdfAddPageNumbers(input, folder.File(L"out.pdf"), &kBottomCentre, &kOfTotal, 20, 20, "china-ss");
    });
    const int64_t reads = ArrayReads() - before;
    EXPECT_TRUE(succeeded);
    EXPECT_LT(reads, kArrayReadsPerPage * kListings) << reads / kListings << " array items read per listing";
    ExpectWithinBounds(cost);
}

TEST(RepeatedPageObject, EachListingIsNumberedAsAPageOfItsOwn) {
    TempFolder folder;
    const std::wstring input = folder.File(L"listed.pdf");
    WriteText(input, RepeatedPage(3));
    const std::wstring output = folder.File(L"out.pdf");
    ASSERT_TRUE(PdfAddPageNumbers(input, output, &kBottomCentre, &kOfTotal, 20, 20, "china-ss"));
    EXPECT_EQ(PageCount(output), 3);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(pagetext::PageText(output, index), std::to_string(index + 1) + "/3") << "page " << index + 1;
}

TEST(DistinctPageTree, SharedContentAndResourcesAreNoRepeat) {
    // Pages that share one content stream and one resource dictionary are an ordinary tree.
    rawpdf::RawPdf pdf;
    const int content = pdf.AddStream("", "0 0 1 rg 10 10 50 50 re f");
    for (int i = 0; i < 3; ++i)
        pdf.AddPage("/MediaBox [0 0 200 200] /Contents " + rawpdf::RawPdf::Ref(content));
    TempFolder folder;
    const std::wstring input = folder.File(L"shared.pdf");
    pdf.Write(WideToUtf8(input));
    EXPECT_EQ(PdfGetPageCount(input), 3);
    EXPECT_TRUE(PdfRotatePages(input, folder.File(L"out.pdf"), 1));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 3);
}

}  // namespace
