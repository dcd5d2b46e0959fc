// PDFs that open without a password but carry an owner's protection, as qpdf makes them in the
// four usual methods (two of them also with bytes before the header, which MuPDF repairs), through
// every operation that saves: the output opens without a password,
// qpdf finds nothing wrong in it, and its pages are the input's (apart from the operation's own
// change). Compression keeps the protection, and the owner password still opens it as owner.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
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

const char kOwnerPassword[] = "Owner-9";

// How qpdf protects the fixture. Every kind opens with the empty user password.
struct Protection {
    const char* name;
    std::vector<std::string> qpdfArguments;  // between the input and the output
    const char* method;                      // as MuPDF names it
    int revision;
    // Written before the header: MuPDF finds no object where the cross-reference table says and
    // repairs the file as it opens it.
    const char* leadingJunk = "";
};

void PrintTo(const Protection& row, std::ostream* os) { *os << row.name; }

const Protection kProtections[] = {
    {"Rc4Bits40", {"--allow-weak-crypto", "--encrypt", "", kOwnerPassword, "40", "--"}, "RC4", 2},
    {"Rc4Bits128", {"--allow-weak-crypto", "--encrypt", "", kOwnerPassword, "128", "--use-aes=n", "--"}, "RC4", 3},
    {"AesBits128", {"--encrypt", "", kOwnerPassword, "128", "--use-aes=y", "--"}, "AES", 4},
    {"AesBits256", {"--encrypt", "", kOwnerPassword, "256", "--"}, "AES", 6},
    {"Rc4Bits128AfterJunk",
     {"--allow-weak-crypto", "--encrypt", "", kOwnerPassword, "128", "--use-aes=n", "--"},
     "RC4",
     3,
     "leading junk\n\n"},
    {"AesBits256AfterJunk", {"--encrypt", "", kOwnerPassword, "256", "--"}, "AES", 6, "leading junk\n\n"},
};

// Two pages: a red square top left, a blue one bottom right and a word in a standard font on a
// 200 x 200 page; a green square on a 210 x 200 page. The first page's resources are an object
// of their own and one stream is referenced by nothing: a rewrite that collects garbage drops
// and renumbers objects.
std::string PlainFixture() {
    rawpdf::RawPdf pdf;
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int resources = pdf.Add("<< /Font << /F1 " + rawpdf::RawPdf::Ref(font) + " >> >>");
    pdf.AddContentPage("1 0 0 rg 10 150 40 40 re f 0 0 1 rg 150 10 40 40 re f BT /F1 24 Tf 60 90 Td (Hi) Tj ET",
                       rawpdf::RawPdf::Ref(resources));
    pdf.AddStream("", std::string(3000, 'u'));
    pdf.AddContentPage("0 1 0 rg 20 20 60 60 re f", "<< >>", "0 0 210 200");
    return pdf.Bytes();
}

// One saving operation run on the protected input (its picture a 40 x 40 green PNG); `compare`
// looks at what it wrote.
struct SavingCase {
    const char* name;
    // Runs the operation; returns the outputs it wrote, or none when it failed.
    std::function<Outputs(const Work&)> run;
    int outputPages;  // of the (first) output
    // Compares the output's first page with the input's first page.
    std::function<void(const Picture& output, const Picture& input)> compare;
    bool keepsProtection;
};

void PrintTo(const SavingCase& row, std::ostream* os) { *os << row.name; }

void ExpectSame(const Picture& output, const Picture& input) { EXPECT_EQ(DifferentPixels(output, input), 0); }

const SavingCase kSavingCases[] = {
    {"Compress", RunCompress, 2, ExpectSame, true},
    {"AddImage",
     [](const Work& w) {
         return One(PdfInsertImages(w.input, {{w.picture, 1, 80, 20, 40, 40}}, w.Output()),
                    w.Output());
     },
     2,
     [](const Picture& output, const Picture& input) {
         EXPECT_EQ(DifferentPixels(Cut(output, 0, 0, 200, 20), Cut(input, 0, 0, 200, 20)), 0);
         EXPECT_EQ(DifferentPixels(Cut(output, 0, 60, 200, 140), Cut(input, 0, 60, 200, 140)), 0);
         EXPECT_EQ(CountShade(Cut(output, 82, 22, 36, 36), Shade::Green), 36 * 36) << "the picture is on the page";
     },
     false},
    {"PageNumbers", RunPageNumbers, 2,
     [](const Picture& output, const Picture& input) {
         EXPECT_EQ(DifferentPixels(Cut(output, 0, 0, 200, 160), Cut(input, 0, 0, 200, 160)), 0);
         EXPECT_GT(CountShade(Cut(output, 80, 160, 40, 40), Shade::Black), 0) << "the number is at the bottom";
     },
     false},
    {"RemoveWatermark", RunRemoveWatermark, 2, ExpectSame, false},
    {"Rotate",
     [](const Work& w) { return One(PdfRotatePages(w.input, w.Output(), 1), w.Output()); },
     2, [](const Picture& output, const Picture& input) { EXPECT_EQ(DifferentPixels(output, TurnedClockwise(input)), 0); },
     false},
    {"Crop",
     [](const Work& w) {
         const CropRect rect{0, 0, 100, 100};
         return One(PdfCropPages(w.input, w.Output(), &rect), w.Output());
     },
     2, [](const Picture& output, const Picture& input) { EXPECT_EQ(DifferentPixels(output, Cut(input, 0, 0, 100, 100)), 0); },
     false},
    {"Organize",
     [](const Work& w) {
         PageRecord first;
         first.pageIndex = 0;
         PageRecord second;
         second.pageIndex = 1;
         return One(PdfOrganizePages(w.Output(), {w.input}, {first, second, first}),
                    w.Output());
     },
     3, ExpectSame, false},
    {"MergeAsSource", RunMergeWithPlain, 4, ExpectSame, false},
    {"SeveralPerSheetAsSource", [](const Work& w) { return RunSeveralPerSheet(w, 1, 1); }, 4,
     [](const Picture& output, const Picture&) {
         // The page is drawn scaled onto the sheet: its squares show.
         EXPECT_GT(CountShade(output, Shade::Red), 1000);
         EXPECT_GT(CountShade(output, Shade::Blue), 1000);
     },
     false},
    {"Split", [](const Work& w) { return RunSplit(w, {{1, 2, true}}); }, 1, ExpectSame, false},
};

// One fixture of each kind for the whole suite: qpdf is started once per kind.
class ProtectedInput : public SharedFixtureSuite<ProtectedInput, std::tuple<Protection, SavingCase>> {
public:
    static void MakeFixtures(const TempFolder& fixtures) {
        const std::wstring plain = fixtures.File(L"plain.pdf");
        WriteText(plain, PlainFixture());
        for (const Protection& protection : kProtections) {
            std::vector<std::string> arguments = {"qpdf", "--preserve-unreferenced", WideToUtf8(plain)};
            arguments.insert(arguments.end(), protection.qpdfArguments.begin(), protection.qpdfArguments.end());
            const std::wstring file = fixtures.File(Utf8ToWide(protection.name) + L".pdf");
            arguments.push_back(WideToUtf8(file));
            const ToolRun made = RunTool(arguments);
            ASSERT_EQ(made.exitCode, 0) << made.output;
            if (*protection.leadingJunk != '\0')
                WriteText(file, protection.leadingJunk + ReadBytes(file));
        }
        WritePng(fixtures.File(L"green.png"), 40, 40, 0x00FF00);
    }
};

TEST_P(ProtectedInput, OutputOpensPassesQpdfAndShowsThePages) {
    const Protection& protection = std::get<0>(GetParam());
    const SavingCase& saving = std::get<1>(GetParam());
    const Work work = WorkOn(protection.name);
    const std::wstring& input = work.input;
    ASSERT_EQ(ReadLock(input).revision, protection.revision) << "the fixture is protected as named";

    const Outputs written = saving.run(work);
    ASSERT_TRUE(written.has_value()) << "the operation failed";
    const std::vector<std::wstring>& outputs = *written;
    ASSERT_FALSE(outputs.empty()) << "the operation wrote nothing";
    for (const std::wstring& output : outputs) {
        SCOPED_TRACE(WideToUtf8(output));
        const ToolRun check = QpdfCheck(WideToUtf8(output));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        ASSERT_NO_THROW(mu::OpenDocument(output)) << "opens without a password";
    }
    ASSERT_EQ(PageCount(outputs.front()), saving.outputPages);
    saving.compare(RenderPage(outputs.front(), 0), RenderPage(input, 0));
    if (outputs.size() > 1)
        ExpectSame(RenderPage(outputs[1], 0), RenderPage(input, 1));

    if (saving.keepsProtection) {
        const Lock lock = ReadLock(outputs.front());
        EXPECT_EQ(lock.method, protection.method);
        EXPECT_EQ(lock.revision, protection.revision);
        EXPECT_EQ(OpensWith(outputs.front(), kOwnerPassword) & 4, 4) << "the owner password opens it as owner";
        EXPECT_EQ(OpensWith(outputs.front(), "") & 4, 0) << "the empty password is no owner";
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndOperations, ProtectedInput,
                         testing::Combine(testing::ValuesIn(kProtections), testing::ValuesIn(kSavingCases)),
                         JoinedNames());

}  // namespace
