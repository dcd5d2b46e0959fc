// Streams that hold no data: a page's content, a form it draws, and a deflated content of no
// bytes at all in front of a drawing. Through every operation that saves, from a file written
// byte by byte and from copies qpdf protected (opened with the empty password): the operation
// succeeds and what it writes is whole, on the pages the written-file check runs or not. Encrypted with AES, MuPDF 1.21 writes such a stream with
// a /Length of 32 and no bytes, and readers run what follows it as its data.

#include <gtest/gtest.h>

#include <ostream>

#include "app/text_util.h"
#include "external_tool.h"
#include "operation_suites.h"
#include "pdf/mu/document.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

const char kPassword[] = "empty-9";

// Three 200 x 200 pages: a blue square and a form of no data; a content stream of no data; a
// deflated stream of no bytes, then a red square.
std::string EmptyStreamsFixture() {
    rawpdf::RawPdf pdf;
    const int form = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "");
    pdf.AddContentPage("0 0 1 rg 10 10 40 40 re f /E Do", "<< /XObject << /E " + rawpdf::RawPdf::Ref(form) + " >> >>");
    pdf.AddContentPage("");
    const int nothing = pdf.AddStream("/Filter /FlateDecode", "");
    const int square = pdf.AddStream("", "1 0 0 rg 150 150 40 40 re f");
    pdf.AddPage("/MediaBox [0 0 200 200] /Resources << >> /Contents [" + rawpdf::RawPdf::Ref(nothing) + " " +
                rawpdf::RawPdf::Ref(square) + "]");
    return pdf.Bytes();
}

// Five pages with a square each, the second one's content stream of no data: the written-file
// check runs the first, the middle and the last page, never that one.
std::string EmptyPageBetweenRunOnesFixture() {
    rawpdf::RawPdf pdf;
    for (int page = 1; page <= 5; ++page)
        pdf.AddContentPage(page == 2 ? "" : "0 0 1 rg 10 10 40 40 re f");
    return pdf.Bytes();
}

// A fixture as it is or as qpdf protected it; every one opens with the empty password.
struct Input {
    const char* name;
    std::string (*bytes)();
    std::vector<std::string> qpdfArguments;  // between qpdf's input and output; none: as it is
};

void PrintTo(const Input& row, std::ostream* os) { *os << row.name; }

const Input kInputs[] = {
    {"Plain", EmptyStreamsFixture, {}},
    {"AesBits256", EmptyStreamsFixture, {"--encrypt", "", "Owner-3", "256", "--"}},
    {"AesBits128", EmptyStreamsFixture, {"--encrypt", "", "Owner-3", "128", "--use-aes=y", "--"}},
    {"Rc4Bits128", EmptyStreamsFixture, {"--allow-weak-crypto", "--encrypt", "", "Owner-3", "128", "--use-aes=n", "--"}},
    {"EmptyPageBetweenRunOnes", EmptyPageBetweenRunOnesFixture, {}},
};

const WorkOperation kOperations[] = {
    {"Compress", RunCompress},
    {"AddImage",
     [](const Work& w) {
         return One(PdfInsertImages(w.input, {{w.picture, 2, 150, 10, 20, 20}}, w.Output()), w.Output());
     }},
    {"PageNumbers", RunPageNumbers},
    {"RemoveWatermark", RunRemoveWatermark},
    {"Rotate", [](const Work& w) { return One(PdfRotatePages(w.input, w.Output(), 1), w.Output()); }},
    {"Crop",
     [](const Work& w) {
         const CropRect rect{0, 0, 190, 190};
         return One(PdfCropPages(w.input, w.Output(), &rect), w.Output());
     }},
    {"Organize",
     [](const Work& w) {
         std::vector<PageRecord> pages(3);
         for (int i = 0; i < 3; ++i)
             pages[i].pageIndex = i;
         return One(PdfOrganizePages(w.Output(), {w.input}, pages), w.Output());
     }},
    {"Merge", RunMergeWithPlain},
    {"SeveralPerSheet", [](const Work& w) { return RunSeveralPerSheet(w, 2, 1); }},
    {"Split", [](const Work& w) { return RunSplit(w, {{1, 3, true}}); }},
    {"Encrypt", [](const Work& w) { return RunEncrypt(w, kPassword); }, kPassword},
    {"Decrypt", RunDecrypt},
};

class EmptyStreams : public SharedFixtureSuite<EmptyStreams, std::tuple<Input, WorkOperation>> {
public:
    static void MakeFixtures(const TempFolder& fixtures) {
        for (const Input& input : kInputs) {
            const std::wstring file = fixtures.File(Utf8ToWide(input.name) + L".pdf");
            if (input.qpdfArguments.empty()) {
                WriteText(file, input.bytes());
                continue;
            }
            const std::wstring bare = fixtures.File(Utf8ToWide(input.name) + L"-bare.pdf");
            WriteText(bare, input.bytes());
            std::vector<std::string> arguments = {"qpdf", WideToUtf8(bare)};
            arguments.insert(arguments.end(), input.qpdfArguments.begin(), input.qpdfArguments.end());
            arguments.push_back(WideToUtf8(file));
            const ToolRun made = RunTool(arguments);
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
        WriteCornerPdf(fixtures.File(L"plain.pdf"), {FixturePage()});
        WritePng(fixtures.File(L"green.png"), 20, 20, 0x00FF00);
    }
};

TEST_P(EmptyStreams, OperationSucceedsAndWritesAWholeFile) {
    const Input& input = std::get<0>(GetParam());
    const WorkOperation& operation = std::get<1>(GetParam());
    const Work work = WorkOn(input.name);
    const std::string password = operation.password;

    const Outputs outputs = operation.run(work);
    ASSERT_TRUE(outputs.has_value()) << "the operation failed";
    ASSERT_FALSE(outputs->empty());
    for (const std::wstring& output : *outputs) {
        SCOPED_TRACE(WideToUtf8(output));
        const ToolRun check = RunTool({"qpdf", "--check", "--password=" + password, WideToUtf8(output)});
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
    // The first page is the input's first one, whole or scaled onto a sheet: its square shows.
    EXPECT_GT(CountShade(RenderPage(OpenWith(outputs->front(), password), 0), Shade::Blue), 300);
}

INSTANTIATE_TEST_SUITE_P(InputsAndOperations, EmptyStreams,
                         testing::Combine(testing::ValuesIn(kInputs), testing::ValuesIn(kOperations)), JoinedNames());

}  // namespace
