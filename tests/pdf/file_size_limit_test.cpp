// A file-size limit (ulimit -f) smaller than an output: with the program's start-up, the write
// past it fails like one to a full disk, so the operation fails with its reason and leaves
// nothing behind, neither an output nor a hidden temporary file; the process lives on.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include "app/file_size_signal.h"
#include "app/text_util.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/split_file.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

constexpr rlim_t kLimitBytes = 16 * 1024;

// Two pages, the first showing a 200 x 200 grey picture of noise: 40000 bytes that no output
// can squeeze below the limit.
void WriteNoisyPdf(const std::wstring& path) {
    std::mt19937 noise(7);
    std::string pixels(200 * 200, '\0');
    for (char& pixel : pixels)
        pixel = static_cast<char>(noise());
    rawpdf::RawPdf pdf;
    const int image = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace /DeviceGray /BitsPerComponent 8",
        pixels);
    pdf.AddContentPage("q 200 0 0 200 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>");
    pdf.AddContentPage("");
    pdf.Write(WideToUtf8(path));
}

struct LimitCase {
    const char* name;
    // Writes from `input` into the folder `out`; true on success.
    bool (*run)(const std::wstring& input, const std::wstring& out);
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase kLimitCases[] = {
    {"Encrypt", [](const std::wstring& in, const std::wstring& out) { return PdfEncryptFile(in, out + L"/locked.pdf", "pw"); }},
    {"Split",
     [](const std::wstring& in, const std::wstring& out) {
         std::vector<std::wstring> written;
         return PdfSplitFile(in, SplitGroups{{1, 2, true}}, out, written);
     }},
    {"ExportImages",
     [](const std::wstring& in, const std::wstring& out) {
         return PdfExportImages(in, out).status == ExportStatus::Written;
     }},
};

// In a process of its own, started as the program starts: 0 when the operation failed with the
// write's reason and left `out` empty; 1 when it succeeded, 2 without the reason in its log line,
// 4 when something is left in `out`. A process killed by the limit's signal gives no code.
[[noreturn]] void ExitAfterWritingUnderTheLimit(const LimitCase& c, const std::wstring& input,
                                                const std::wstring& out) {
    IgnoreFileSizeSignal();
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimitBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream log;
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::ostream_sink_st>(log)));
    const bool written = c.run(input, out);
    int code = written ? 1 : 0;
    if (log.str().find("File too large") == std::string::npos)
        code |= 2;
    if (!ListFolder(out).empty())
        code |= 4;
    std::_Exit(code);
}

class FileSizeLimitTest : public testing::TestWithParam<LimitCase> {
protected:
    TempFolder folder;
};

TEST_P(FileSizeLimitTest, OperationFailsWithItsReasonAndLeavesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::wstring input = folder.File(L"input.pdf");
    WriteNoisyPdf(input);
    const std::wstring out = folder.File(L"out");
    std::filesystem::create_directory(WideToUtf8(out));
    EXPECT_EXIT(ExitAfterWritingUnderTheLimit(GetParam(), input, out), testing::ExitedWithCode(0), "")
        << "exit code: 1 = written, 2 = no reason logged, 4 = something left behind";
    EXPECT_TRUE(ListFolder(out).empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, FileSizeLimitTest, testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
