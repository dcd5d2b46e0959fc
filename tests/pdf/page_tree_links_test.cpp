// The links of a written page tree: every kid names the node that lists it as its /Parent, every
// node counts what its kids hold, nothing is listed twice. Nodes of more than a few dozen kids are
// regrouped while an operation works and put back before it writes; pages appended past a full
// node go one level down. A tree written wrong is refused by the written-file check, so it never
// reaches a user's file.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/text_util.h"
#include "hostile_operations.h"
#include "layer_fixtures.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/document.h"
#include "pdf/ops/pending_file.h"
#include "pdf/ops/written_pdf_check.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// ---- the check, on trees made wrong by hand

// Objects of a two-level tree: the root (2) lists node 3 and page 6; node 3 lists pages 4 and 5.
// Every page draws stream 7.
std::vector<std::string> TwoLevelTree() {
    const std::string page = "/Type /Page /MediaBox [0 0 200 200] /Resources << >> /Contents 7 0 R";
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
            "<< " + page + " /Parent 3 0 R >>",
            "<< " + page + " /Parent 3 0 R >>",
            "<< " + page + " /Parent 2 0 R >>",
            "<< /Length 24 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream"};
}

// The two-level tree with object `number` written as `body`, and the root as `root` when given.
std::string TreeWith(int number, const std::string& body, const std::string& root = "") {
    std::vector<std::string> objects = TwoLevelTree();
    objects[static_cast<size_t>(number - 1)] = body;
    if (!root.empty())
        objects[1] = root;
    return rawpdf::FileFromObjects(objects);
}

struct TreeCase {
    const char* name;
    std::string file;
    const char* refusal;  // what the refusal names; null for a sound tree
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

const std::string kPage = "/Type /Page /MediaBox [0 0 200 200] /Resources << >> /Contents 7 0 R";

const TreeCase kTrees[] = {
    {"Sound", rawpdf::FileFromObjects(TwoLevelTree()), nullptr},
    // MuPDF's page lookup steps into a kid without /Type that has /Kids and no /MediaBox, and
    // takes one with a /MediaBox as a page.
    {"NodeWithoutType", TreeWith(3, "<< /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>"), nullptr},
    {"PageWithEmptyKids", TreeWith(6, "<< /Parent 2 0 R /Kids [] /MediaBox [0 0 200 200] /Contents 7 0 R >>"),
     nullptr},
    {"PageNamesTheRootInsteadOfItsNode", TreeWith(5, "<< " + kPage + " /Parent 2 0 R >>"),
     "object 5 does not name node 3"},
    {"PageNamesNoParent", TreeWith(4, "<< " + kPage + " >>"), "object 4 does not name node 3"},
    {"NodeNamesAPageAsParent", TreeWith(3, "<< /Type /Pages /Parent 6 0 R /Kids [4 0 R 5 0 R] /Count 2 >>"),
     "object 3 does not name node 2"},
    // The root's count is the sum of what its kids claim: only the node's own count is wrong.
    {"NodeCountsMoreThanItsKids",
     TreeWith(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 3 >>",
              "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 4 >>"),
     "node 3 counts 3 pages, its kids hold 2"},
    {"RootCountsFewerThanItsKids", TreeWith(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"),
     "node 2 counts 2 pages, its kids hold 3"},
    {"NodeListedTwice", TreeWith(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 6 0 R] /Count 5 >>"),
     "object 3 is listed twice"},
    {"PageListedTwice", TreeWith(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 4 0 R] /Count 2 >>"),
     "object 4 is listed twice"},
    {"NodeListsTheRoot",
     TreeWith(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 2 0 R] /Count 5 >>",
              "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 6 >>"),
     "object 2 is listed twice"},
    {"NodeWithoutCount", TreeWith(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] >>"),
     "node 3 has no page count"},
};

class WrittenPageTree : public testing::TestWithParam<TreeCase> {};

TEST_P(WrittenPageTree, IsRefusedWhenItsLinksAreWrong) {
    const TreeCase& c = GetParam();
    const mu::PdfDocument document = layertest::OpenPdf(c.file);
    if (c.refusal == nullptr) {
        EXPECT_NO_THROW(CheckWrittenPageTree(document.get()));
        return;
    }
    try {
        CheckWrittenPageTree(document.get());
        ADD_FAILURE() << "the tree was taken";
    } catch (const mu::Error& error) {
        EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
}

TEST_P(WrittenPageTree, AWrongTreeIsNoResultOfASave) {
    // Through the whole check a save makes, as the file would be left by a faulty save of the
    // sound document.
    const TreeCase& c = GetParam();
    TempFolder folder;
    const std::wstring source = folder.File(L"source.pdf");
    WriteText(source, rawpdf::FileFromObjects(TwoLevelTree()));
    const mu::Document saved = mu::OpenDocument(source);
    const WrittenPdfExpectation expected = ExpectSamePages(mu::PdfView(saved));
    PendingFile file(folder.File(L"out.pdf"));
    mu::Call(fz_write_data, file.Output(), static_cast<const void*>(c.file.data()), c.file.size());
    if (c.refusal != nullptr) {
        EXPECT_THROW(CheckWrittenPdf(file, expected), mu::Error);
    } else if (std::string(c.name) == "Sound") {
        EXPECT_NO_THROW(CheckWrittenPdf(file, expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, WrittenPageTree, testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the operations write

// The shape of the page tree of `document`: a node as its kids in brackets, a page as "p"; empty
// when a kid does not name the node that lists it as its /Parent. Walked with a list of its own.
std::string TreeShape(pdf_document* document) {
    struct Step {
        pdf_obj* node;
        int next;
    };
    std::string shape;
    std::vector<Step> path{{mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, document), "Root/Pages"), 0}};
    shape += "[";
    while (!path.empty()) {
        Step& step = path.back();
        pdf_obj* kids = mu::Call(pdf_dict_get, step.node, PDF_NAME(Kids));
        if (step.next == mu::Call(pdf_array_len, kids)) {
            shape += "]";
            path.pop_back();
            continue;
        }
        pdf_obj* kid = mu::Call(pdf_array_get, kids, step.next++);
        if (mu::Call(pdf_to_num, mu::Call(pdf_dict_get, kid, PDF_NAME(Parent))) != mu::Call(pdf_to_num, step.node))
            return "";
        if (mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, kid, PDF_NAME(Type)), PDF_NAME(Pages))) {
            shape += "[";
            path.push_back({kid, 0});
        } else {
            shape += "p";
        }
    }
    return shape;
}

std::string TreeShape(const std::wstring& path) {
    const mu::Document document = mu::OpenDocument(path);
    return TreeShape(mu::PdfView(document).get());
}

// `pages` pages of 200 x 200 points drawing one content, `pages - 1` of them under a node below
// the root and the last one beside it when `nested`, else all listed by the root. With
// `parentsWrong`, the pages under the node name the root as their /Parent, as some writers leave
// them.
std::string WideTree(int pages, bool nested, bool parentsWrong = false) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "",
                                        "<< /Length 24 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream"};
    const int under = nested ? pages - 1 : pages;
    const std::string parent = nested && !parentsWrong ? "3 0 R" : "2 0 R";
    std::string kids;
    for (int i = 0; i < under; ++i) {
        objects.push_back("<< /Type /Page /Parent " + parent +
                          " /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << >> >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    if (nested) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << >> >>");
        objects[1] = "<< /Type /Pages /Kids [3 0 R " + std::to_string(objects.size()) + " 0 R] /Count " +
                     std::to_string(pages) + " >>";
        objects[2] = "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(under) + " >>";
    } else {
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
        objects[2] = "<< /Length 0 >>\nstream\n\nendstream";  // unused
    }
    return rawpdf::FileFromObjects(objects);
}

// An input of WideTree's and an operation run on it.
struct TreeInputCase {
    const char* input;
    bool nested;
    bool parentsWrong;
    OperationCase operation;
};

void PrintTo(const TreeInputCase& c, std::ostream* os) { *os << c.input << c.operation.name; }

std::string TreeInputName(const testing::TestParamInfo<TreeInputCase>& info) {
    return std::string(info.param.input) + info.param.operation.name;
}

// Writes the row's input of `pages` pages, and the picture stamping places, into `folder`;
// returns the input's path.
std::wstring WriteInput(const TreeInputCase& row, int pages, const TempFolder& folder) {
    WriteSeal(folder);
    const std::wstring input = folder.File(L"wide.pdf");
    WriteText(input, WideTree(pages, row.nested, row.parentsWrong));
    return input;
}

// The operations that write their document with its own tree, regrouped while they work.
std::vector<TreeInputCase> KeptTreeCases() {
    std::vector<TreeInputCase> rows;
    for (const OperationCase& operation : HostileOperationsNamed({"RemoveWatermark", "PageNumbers"})) {
        rows.push_back({"Flat", false, false, operation});
        rows.push_back({"Nested", true, false, operation});
    }
    return rows;
}

class KeptPageTree : public testing::TestWithParam<TreeInputCase> {};

TEST_P(KeptPageTree, IsWrittenInItsOwnShapeWithEveryParentRight) {
    // 40 kids under one node: more than a regrouped node holds.
    TempFolder folder;
    const std::wstring input = WriteInput(GetParam(), 41, folder);
    const std::string before = TreeShape(input);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(GetParam().operation.run(input, folder));
    EXPECT_EQ(TreeShape(folder.File(L"out.pdf")), before);
}

INSTANTIATE_TEST_SUITE_P(Operations, KeptPageTree, testing::ValuesIn(KeptTreeCases()), TreeInputName);

// Every operation that writes a PDF, on a tree of one wide node, and on one whose kids name
// another parent than the node that lists them: what it writes links up.
std::vector<TreeInputCase> WrittenTreeCases() {
    std::vector<TreeInputCase> rows;
    for (const OperationCase& operation : HostileOperationsExcept({"Render", "ExportPages"})) {
        rows.push_back({"WideNode", true, false, operation});
        rows.push_back({"ParentsWrong", true, true, operation});
    }
    return rows;
}

class WrittenTreeOfEveryOperation : public testing::TestWithParam<TreeInputCase> {};

TEST_P(WrittenTreeOfEveryOperation, LinksUp) {
    TempFolder folder;
    const std::wstring input = WriteInput(GetParam(), 70, folder);
    ASSERT_TRUE(GetParam().operation.run(input, folder));
    for (const std::wstring& name : ListFolder(folder.Path())) {
        if (GetFileExtension(name) != L"pdf" || name == L"wide.pdf")
            continue;
        const mu::Document written = mu::OpenDocument(folder.File(name));
        EXPECT_NO_THROW(CheckWrittenPageTree(mu::PdfView(written).get())) << WideToUtf8(name);
        EXPECT_FALSE(TreeShape(mu::PdfView(written).get()).empty()) << WideToUtf8(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, WrittenTreeOfEveryOperation, testing::ValuesIn(WrittenTreeCases()),
                         TreeInputName);

// ---- pages appended one by one

TEST(AppendedPageTree, MovesFullNodesDownWithTheirParentsAndHoldsAtMost32Kids) {
    // Past 32 pages the full root moves down under a new node, past 32 x 32 once more.
    constexpr int kPages = 32 * 32 + 40;
    const mu::PdfDocument document = mu::Own(pdf_create_document);
    pdf_document* pdf = document.get();
    std::vector<int> appended;
    for (int i = 0; i < kPages; ++i) {
        const mu::Object made = mu::Own(pdf_new_dict, pdf, 3);
        mu::Call(pdf_dict_put, made.get(), PDF_NAME(Type), PDF_NAME(Page));
        mu::Call(pdf_dict_put_int, made.get(), PDF_NAME(Rotate), 0);
        const mu::Object page = mu::Own(pdf_add_object, pdf, made.get());
        ASSERT_TRUE(AppendLastPage(pdf, page.get())) << "page " << i + 1;
        appended.push_back(mu::Call(pdf_to_num, page.get()));
    }
    EXPECT_NO_THROW(CheckWrittenPageTree(pdf));
    EXPECT_FALSE(TreeShape(pdf).empty()) << "every kid names its node as its /Parent";
    ASSERT_EQ(mu::Call(pdf_count_pages, pdf), kPages);
    // Each node holds at most 32 kids, and the pages are found in the order they came.
    std::vector<pdf_obj*> pending{mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, pdf), "Root/Pages")};
    while (!pending.empty()) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
        const int length = mu::Call(pdf_array_len, kids);
        EXPECT_LE(length, 32) << "node " << mu::Call(pdf_to_num, node);
        for (int i = 0; i < length; ++i) {
            pdf_obj* kid = mu::Call(pdf_array_get, kids, i);
            if (mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, kid, PDF_NAME(Type)), PDF_NAME(Pages)))
                pending.push_back(kid);
        }
    }
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(mu::Call(pdf_to_num, mu::Call(pdf_lookup_page_obj, pdf, i)), appended[static_cast<size_t>(i)])
            << "page " << i + 1;
}

}  // namespace
