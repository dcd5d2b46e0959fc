// Outputs of the operations that rewrite one document keep an honest page tree: each node counts
// the pages it holds, each page loads and stands in the tree once. Inputs: a page object that
// does not parse (readers show a blank page), page trees that claim two billion pages, a page
// written directly in /Kids, and pages that read alike (MuPDF 1.21 merges them when it removes
// duplicates).

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <ostream>

#include "app/text_util.h"
#include "external_tool.h"
#include "operation_suites.h"
#include "pdf/mu/document.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/pending_file.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

const char kPassword[] = "pw-7";

// What is wrong with the page tree under `node`, walked the way the PDF format describes it:
// every /Pages node counts the pages below it, every kid is a page or a node, each object
// stands in the tree once. Adds the pages found to `pages`.
std::string TreeProblems(pdf_obj* node, int depth, int& pages, std::set<int>& seen) {
    if (depth > 20)
        return " too deep;";
    if (!mu::Call(pdf_is_dict, node))
        return " a kid that is no dictionary;";
    if (!seen.insert(mu::Call(pdf_to_num, node)).second)
        return " an object twice in the tree;";
    pdf_obj* type = mu::Call(pdf_dict_get, node, PDF_NAME(Type));
    if (mu::Call(pdf_name_eq, type, PDF_NAME(Page))) {
        ++pages;
        return "";
    }
    if (!mu::Call(pdf_name_eq, type, PDF_NAME(Pages)))
        return " a kid that is neither page nor node;";
    pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
    std::string problems;
    int below = 0;
    for (int i = 0; i < mu::Call(pdf_array_len, kids); ++i)
        problems += TreeProblems(mu::Call(pdf_array_get, kids, i), depth + 1, below, seen);
    const int claimed = mu::Call(pdf_to_int, mu::Call(pdf_dict_get, node, PDF_NAME(Count)));
    if (claimed != below)
        problems += " a node claims " + std::to_string(claimed) + " pages and holds " + std::to_string(below) + ";";
    pages += below;
    return problems;
}

struct TreeReport {
    std::string problems;  // empty for an honest tree
    int pages = 0;         // the pages the tree holds
    int loaded = 0;        // the pages that load
};

TreeReport ReadTree(const std::wstring& path, const std::string& password) {
    const mu::Document document = OpenWith(path, password);
    const mu::PdfDocument pdf = mu::PdfView(document);
    TreeReport report;
    pdf_obj* root = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, pdf.get()), "Root/Pages");
    std::set<int> seen;
    report.problems = TreeProblems(root, 0, report.pages, seen);
    for (int i = 0; i < report.pages; ++i) {
        try {
            mu::Own(fz_load_page, document.get(), i);
            ++report.loaded;
        } catch (const mu::Error&) {
        }
    }
    return report;
}

// Three pages of 200, 210 and 220 points wide; the second page's object does not parse, so
// readers show a blank page in its place.
std::string UnparsablePageFixture() {
    return rawpdf::FileFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /Resources << >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 210 200] ]]] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 220 200] /Contents 6 0 R /Resources << >> >>",
        "<< /Length 24 >>\nstream\n1 0 0 rg 0 0 50 50 re f\nendstream",
    });
}

struct Fixture {
    const char* name;
    std::function<void(const std::wstring& path)> write;
    int pages;  // as readers show them
};

void PrintTo(const Fixture& row, std::ostream* os) { *os << row.name; }

// Three blank pages of one size and two drawing one shared content: page objects that read the
// same, which MuPDF 1.21 merges into one when it removes duplicates. The content is long and
// uncompressed, so that compressing gains and the rewrite is kept.
std::string AlikePagesFixture() {
    std::string content;
    for (int i = 0; i < 400; ++i)
        content += "1 0 0 rg 0 0 50 50 re f\n";
    return rawpdf::FileFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    });
}

// Three pages of 200, 210 and 220 points wide under a root that claims two billion; the middle
// page's dictionary is written in the root's /Kids itself, not as an object of its own.
std::string DirectPageFixture(const std::string& claimedCount) {
    return rawpdf::FileFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R << /Type /Page /Parent 2 0 R /MediaBox [0 0 210 200] /Contents 5 0 R "
        "/Resources << >> >> 4 0 R] /Count " + claimedCount + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources << >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 220 200] /Contents 5 0 R /Resources << >> >>",
        "<< /Length 24 >>\nstream\n1 0 0 rg 0 0 50 50 re f\nendstream",
    });
}

const Fixture kFixtures[] = {
    {"AlikePages", [](const std::wstring& path) { WriteText(path, AlikePagesFixture()); }, 5},
    {"UnparsablePageInTheMiddle", [](const std::wstring& path) { WriteText(path, UnparsablePageFixture()); }, 3},
    {"CountOfTwoBillionOverTwelvePages",
     [](const std::wstring& path) { WriteLyingPageTreePdf(path, 12, "2000000000"); }, 12},
    {"NestedCountOfTwoBillionOverOnePage",
     [](const std::wstring& path) { WriteLyingPageTreePdf(path, 1, "2000000000", true); }, 1},
    {"DirectPageUnderACountOfTwoBillion", [](const std::wstring& path) { WriteText(path, DirectPageFixture("2000000000")); }, 3},
    {"DirectPageUnderAnHonestCount", [](const std::wstring& path) { WriteText(path, DirectPageFixture("3")); }, 3},
};

const WorkOperation kOperations[] = {
    {"RemoveWatermark", RunRemoveWatermark},
    {"Encrypt", [](const Work& w) { return RunEncrypt(w, kPassword); }, kPassword},
    {"Decrypt", RunDecrypt},
    {"Compress", RunCompress},
    {"AddImage",
     [](const Work& w) { return One(PdfInsertImages(w.input, {{w.picture, 1, 10, 10, 20, 20}}, w.Output()), w.Output()); }},
    {"PageNumbers", RunPageNumbers},
};

class DamagedPageTree : public testing::TestWithParam<std::tuple<Fixture, WorkOperation>> {
protected:
    TempFolder folder;
    std::wstring input = folder.File(L"in.pdf");
    std::wstring picture = folder.File(L"green.png");
};

TEST_P(DamagedPageTree, OutputHoldsTheShownPagesUnderAnHonestTree) {
    const Fixture& fixture = std::get<0>(GetParam());
    const WorkOperation& operation = std::get<1>(GetParam());
    fixture.write(input);
    WritePng(picture, 20, 20, 0x00FF00);
    ASSERT_EQ(PageCount(input), fixture.pages);

    const Work work{input, L"", picture, folder.Path()};
    ASSERT_TRUE(operation.run(work).has_value());
    const std::wstring output = work.Output();
    const std::string password = operation.password;
    const TreeReport tree = ReadTree(output, password);
    EXPECT_EQ(tree.problems, "");
    EXPECT_EQ(tree.pages, fixture.pages);
    EXPECT_EQ(tree.loaded, fixture.pages) << "every page loads";
    std::vector<std::string> check = {"qpdf", "--check", WideToUtf8(output)};
    if (!password.empty())
        check.insert(check.begin() + 1, "--password=" + password);
    const ToolRun checked = RunTool(check);
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

INSTANTIATE_TEST_SUITE_P(InputsAndOperations, DamagedPageTree,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::ValuesIn(kOperations)), JoinedNames());

}  // namespace
