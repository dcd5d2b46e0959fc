// A PDF cannot write its own lines into the log: names taken from the file (resource names,
// colour-space names, the file's own name) reach the log escaped, through the operations' own
// records and through MuPDF's messages alike.

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/text_util.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// A line feed and what a forged record would look like after it, as a PDF name spells them.
const char kForgedName[] = "#0A#5B2025-01-01#2000:00:00.000#5D#20#5Binfo#5D#20forged";
const char kForgedLine[] = "[2025-01-01 00:00:00.000] [info] forged";

// A page that draws an XObject and sets a graphics state it does not have, and an image whose
// colour space no reader knows, all named with a forged record.
void WriteForgingPdf(const std::wstring& path) {
    const std::string name = kForgedName;
    rawpdf::RawPdf pdf;
    pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /Bad" + name,
                  std::string(4, '\xFF'));
    pdf.AddContentPage("q /Im" + name + " Do Q /GS" + name + " gs");
    pdf.Write(WideToUtf8(path));
}

struct LogCase {
    const char* name;
    void (*run)(const std::wstring& folder);
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

const LogCase kLogCases[] = {
    {"NameOfAFileThatDoesNotOpen",
     [](const std::wstring& folder) {
         PdfRotatePages(folder + L"/missing\n" + Utf8ToWide(kForgedLine) + L".pdf", folder + L"/out.pdf", 1);
     }},
    {"ResourceNamesOfADrawnPage",
     [](const std::wstring& folder) {
         WriteForgingPdf(folder + L"/in.pdf");
         PageRenderOptions options;
         options.outDir = folder + L"/pictures";
         PdfRenderPagesToPng(folder + L"/in.pdf", options);
     }},
    {"ColourSpaceNameOfAnExportedImage",
     [](const std::wstring& folder) {
         WriteForgingPdf(folder + L"/in.pdf");
         PdfExportImages(folder + L"/in.pdf", folder + L"/out");
     }},
};

class ForgedLogLine : public testing::TestWithParam<LogCase> {
protected:
    void SetUp() override {
        previous = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }
    void TearDown() override { spdlog::set_default_logger(previous); }

    std::ostringstream log;
    std::shared_ptr<spdlog::logger> previous;
    TempFolder folder;
};

TEST_P(ForgedLogLine, StaysInsideItsRecord) {
    GetParam().run(folder.Path());
    spdlog::default_logger()->flush();
    const std::string text = log.str();
    EXPECT_NE(text.find(std::string("\\n") + kForgedLine), std::string::npos)
        << "the forged name reached the log, escaped:\n" << text;
    // Every line is a record of ours, beginning with its time and level.
    const std::regex record(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[(debug|info|warning|error)\] .*)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, record)) << line;
        EXPECT_NE(line.rfind(kForgedLine, 0), 0u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ForgedLogLine, testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
