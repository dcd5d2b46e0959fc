// Operations that visit every page find each page in a few steps, whatever the shape of the tree:
// MuPDF 1.21 finds page n by stepping over every kid before it, so in the one-node trees most
// writers make, going through the pages one by one read kids in the square of the page count.
// The steps are counted, not timed (array_reads.h): an operation on a one-node tree of thousands
// of pages reads a bounded number of array items per page.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "array_reads.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// `pages` pages of 200 x 200 points listed by the root alone, each drawing one shared content.
std::string FlatTree(int pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Length 24 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream"};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(4 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R /Resources << >> >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return rawpdf::FileFromObjects(objects);
}

constexpr int kPages = 2000;

class PageWalk : public testing::TestWithParam<OperationCase> {};

TEST_P(PageWalk, ReadsAFewKidsForEachPageOfAOneNodeTree) {
    TempFolder folder;
    const std::wstring input = folder.File(L"flat.pdf");
    WriteText(input, FlatTree(kPages));
    WriteSeal(folder);
    bool succeeded = false;
    const int64_t before = ArrayReads();
    const CallCost cost = MeasureCall([&] { succeeded = GetParam().run(input, folder); });
    const int64_t reads = ArrayReads() - before;
    EXPECT_TRUE(succeeded);
    EXPECT_LT(reads, kArrayReadsPerPage * kPages) << reads / kPages << " array items read per page";
    ExpectWithinBounds(cost);
}

// The operations that go through every page and write through the document itself. Stamping
// takes the pages listed and exporting pages draws them as rendering does; organizing is run
// here on every page of the input, each turned a quarter, and rotating, cropping and organizing
// also append each redrawn page to the document they write.
std::vector<OperationCase> PageWalkOperations() {
    std::vector<OperationCase> rows = HostileOperationsExcept({"Stamp", "Organize", "ExportPages"});
    rows.push_back({"Organize", [](const std::wstring& input, const TempFolder& folder) {
                        std::vector<PageRecord> pages(kPages);
                        for (int index = 0; index < kPages; ++index) {
                            pages[static_cast<size_t>(index)].pageIndex = index;
                            pages[static_cast<size_t>(index)].quarterTurns = 1;
                        }
                        return PdfOrganizePages(folder.File(L"out.pdf"), {input}, pages);
                    }});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Operations, PageWalk, testing::ValuesIn(PageWalkOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
