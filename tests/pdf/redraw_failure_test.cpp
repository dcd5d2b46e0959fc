// A page that cannot be drawn into the output (a font MuPDF cannot write again, picture data that
// does not decode) fails the redrawing operations without output and without leaking what the
// writer held for the half-drawn page. The leak check runs under AddressSanitizer.

#include <gtest/gtest.h>

#include "tests/fixtures/sanitizers.h"
#if PZ_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include <functional>

#include "app/text_util.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/images_to_pdf.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// True when LeakSanitizer finds memory nothing points to any more (always false without it).
bool LeaksFound() {
#if PZ_ASAN
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// Text in an embedded TrueType font whose program is no font: MuPDF draws it with a substitute
// it cannot write into a PDF ("substitute font creation is not implemented yet"). The page is a
// transparency group, which the writer holds as a form object until the page is ended; the text
// stands inside `around` (its "%s" is where).
std::string UnwritableFontPdf(const std::string& around) {
    rawpdf::RawPdf pdf;
    const int program = pdf.AddStream("", "garbage, not a font program");
    const int descriptor =
        pdf.Add("<< /Type /FontDescriptor /FontName /Foo /Flags 32 /FontFile2 " + rawpdf::RawPdf::Ref(program) + " >>");
    const int font = pdf.Add("<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor " +
                             rawpdf::RawPdf::Ref(descriptor) + " >>");
    const int group = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                    "0 0 1 rg 0 0 50 50 re f");
    std::string content = around;
    content.replace(content.find("%s"), 2, "BT /F1 12 Tf 10 10 Td (Hello) Tj ET");
    pdf.AddContentPage(content,
                       "<< /Font << /F1 " + rawpdf::RawPdf::Ref(font) + " >> /XObject << /G " +
                           rawpdf::RawPdf::Ref(group) + " >> /ExtGState << /Half << /ca 0.5 >> >> >>",
                       "0 0 200 200", "/Group << /S /Transparency >>");
    return pdf.Bytes();
}

std::string TextInPageGroup() { return UnwritableFontPdf("%s"); }
std::string TextInClipInGroup() { return UnwritableFontPdf("/G Do q 0 0 100 100 re W n q 10 10 80 80 re W n %s Q Q"); }
std::string TextAfterNestedForms() { return UnwritableFontPdf("q /Half gs /G Do Q %s"); }

// A PNG whose header reads but whose pixel data is no zlib stream: it fails while it is drawn.
std::string UndecodablePng() {
    const std::string header("\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00\x00\x00", 13);  // 16 x 16 RGB
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", "\x78\x9c\xff\xff\xff\xff") + PngChunk("IEND", "");
}

struct FailureCase {
    const char* name;
    const char* inputName;
    std::string (*input)();
    std::function<bool(const std::wstring& input, const std::wstring& output)> run;
};

void PrintTo(const FailureCase& row, std::ostream* os) { *os << row.name; }

const CropRect kCrop = {0, 0, 100, 100};

const FailureCase kFailureCases[] = {
    {"Rotate", "in.pdf", TextInPageGroup, [](auto& in, auto& out) { return PdfRotatePages(in, out, 1); }},
    {"RotateInsideClips", "in.pdf", TextInClipInGroup, [](auto& in, auto& out) { return PdfRotatePages(in, out, 1); }},
    {"Crop", "in.pdf", TextAfterNestedForms, [](auto& in, auto& out) { return PdfCropPages(in, out, &kCrop); }},
    {"Organize", "in.pdf", TextInPageGroup,
     [](auto& in, auto& out) { return PdfOrganizePages(out, {in}, {PageRecord{}}); }},
    {"ImagesToPdf", "in.png", UndecodablePng, [](auto& in, auto& out) { return ImagesToPdf({in}, out); }},
};

class UndrawablePage : public testing::TestWithParam<FailureCase> {};

TEST_P(UndrawablePage, FailsWithoutOutputOrLeak) {
    const FailureCase& row = GetParam();
    TempFolder folder;
    const std::wstring input = folder.File(Utf8ToWide(row.inputName));
    WriteText(input, row.input());
    ASSERT_FALSE(LeaksFound()) << "leaks from before this test";

    EXPECT_FALSE(row.run(input, folder.File(L"out.pdf")));
    EXPECT_EQ(folder.List(), std::vector<std::wstring>{Utf8ToWide(row.inputName)});
    EXPECT_FALSE(LeaksFound()) << "the half-drawn page was abandoned without being ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, UndrawablePage, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
