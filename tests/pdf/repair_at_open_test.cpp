// A damaged file MuPDF repairs when it first fails to read one of its objects, and the repaired
// file can hold another page tree. Whatever an operation reads first, it sees the file as every
// other operation sees it: the page count the windows show is the count of pages drawn, merged
// and split.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pdf/ops/merge_files.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/split_file.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// One page in the tree the cross-reference table leads to; a second tree of three pages with the
// same object number appended after the end, which only a repair finds (the last object of a
// number wins). Object 9 is broken where the table says it is: its header reads "x 0 obj".
// `drawn`: object 9 is a form the page draws; otherwise nothing refers to it.
std::string FileRepairedIntoThreePages(bool drawn) {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R";
    const std::string content = drawn ? "/F Do" : "0 0 10 10 re f";
    std::string file = rawpdf::FileFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page + " /Resources << /XObject << /F 9 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        page + " >>",
        page + " >>",
        "<< >>",
        "<< >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 14 >>\nstream\n0 0 10 10 re f\nendstream",
    });
    const size_t broken = file.find("\n9 0 obj");
    file[broken + 1] = 'x';
    file += "2 0 obj\n<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>\nendobj\n";
    return file;
}

struct RepairCase {
    const char* name;
    bool drawn;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

const RepairCase kRepairs[] = {
    {"BrokenObjectThePageDraws", true},
    {"BrokenObjectNothingUses", false},
};

class RepairAtOpen : public testing::TestWithParam<RepairCase> {
protected:
    TempFolder folder;
};

TEST_P(RepairAtOpen, EveryOperationSeesTheSamePages) {
    const std::wstring input = folder.File(L"damaged.pdf");
    WriteText(input, FileRepairedIntoThreePages(GetParam().drawn));
    const int count = PdfGetPageCount(input);
    EXPECT_EQ(count, 3);

    PageRenderOptions options;
    options.outDir = folder.File(L"pictures");
    options.width = options.height = 32;
    EXPECT_EQ(PdfRenderPagesToPng(input, options).size(), static_cast<size_t>(count));

    const std::wstring merged = folder.File(L"merged.pdf");
    ASSERT_TRUE(PdfMergeFiles(nullptr, {input, input}, merged));
    EXPECT_EQ(PdfGetPageCount(merged), 2 * count);

    std::vector<std::wstring> written;
    ASSERT_TRUE(PdfSplitFile(input, SplitGroups{{1, count, true}}, folder.Path(), written));
    EXPECT_EQ(written.size(), static_cast<size_t>(count));
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairAtOpen, testing::ValuesIn(kRepairs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
