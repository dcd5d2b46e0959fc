// A picture that cannot be drawn into the output (data that does not decode) fails the operations
// that draw pictures through MuPDF's PDF device without output and without leaking what the
// writer held for the half-drawn page. The leak check runs under AddressSanitizer. (PDF pages are
// not drawn through the device: redraw_fidelity_test.cpp shows them kept as they are.)

#include <gtest/gtest.h>

#include "app/sanitizers.h"
#if PZ_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include <functional>

#include "app/text_util.h"
#include "pdf/ops/images_to_pdf.h"
#include "pdf/ops/organize_pages.h"
#include "pdf_test_support.h"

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

const FailureCase kFailureCases[] = {
    {"ImagesToPdf", "in.png", UndecodablePng, [](auto& in, auto& out) { return ImagesToPdf({in}, out); }},
    {"OrganizePicture", "in.png", UndecodablePng,
     [](auto& in, auto& out) { return PdfOrganizePages(out, {in}, {PageRecord{}}); }},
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
