// A sweep, not run by default (minutes on the whole corpus): rotate, crop and organize over every
// file of the damaged-PDF corpus, each output's first page drawn and compared with the input's
// first page drawn turned or cut. Prints how many outputs differ and which, for a person
// to look at. Run it from a release build:
//   build/release/tests/pdf_tests --gtest_also_run_disabled_tests --gtest_filter='*RedrawSweep*'

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/page_redraw.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

namespace fs = std::filesystem;

constexpr float kZoom = 0.5f;
const CropRect kCrop = {10, 10, 100000, 100000};  // the top and left 10 points off, the rest kept

struct SweptRedraw {
    const char* name;
    std::function<bool(const std::wstring& input, const std::wstring& output)> run;
    // The input's first page as the output's must look.
    std::function<Picture(const mu::Document& input)> expected;
};

// The page drawn turned by MuPDF itself: its top-left corner stays at the origin, as on the
// redrawn page, so both come out on the same pixels.
std::function<Picture(const mu::Document&)> DrawnTurned(int quarterTurns) {
    return [quarterTurns](const mu::Document& input) {
        const fz_rect bounds = mu::BoundPage(mu::LoadPage(input, 0));
        return RenderPageThrough(input, 0, fz_concat(TurnMatrix(bounds, quarterTurns), fz_scale(kZoom, kZoom)));
    };
}

const SweptRedraw kRedraws[] = {
    {"rotate", [](const std::wstring& in, const std::wstring& out) { return PdfRotatePages(in, out, 1); },
     DrawnTurned(1)},
    {"crop", [](const std::wstring& in, const std::wstring& out) { return PdfCropPages(in, out, &kCrop); },
     [](const mu::Document& input) {
         const Picture page = RenderPage(input, 0, kZoom);
         return page.width > 5 && page.height > 5 ? Cut(page, 5, 5, page.width - 5, page.height - 5) : page;
     }},
    {"organize",
     [](const std::wstring& in, const std::wstring& out) {
         PageRecord record;
         record.quarterTurns = 3;
         return PdfOrganizePages(out, {in}, {record});
     },
     DrawnTurned(3)},
};

// Pixels that differ where both pictures have them: the sizes of a page and of its turned or cut
// copy may round to a pixel apart.
int DifferentWhereBoth(const Picture& a, const Picture& b) {
    const int width = std::min(a.width, b.width);
    const int height = std::min(a.height, b.height);
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
        return a.width * a.height + b.width * b.height;
    return DifferentPixels(Cut(a, 0, 0, width, height), Cut(b, 0, 0, width, height), 16);
}

struct Counts {
    int written = 0;
    std::vector<std::string> failed;     // file: the log line that says why
    std::vector<std::string> differing;  // file (pixels that differ)
};

// The operations' own log line of why they failed, caught for the file at hand.
class FailureLog {
public:
    FailureLog() : previous(spdlog::default_logger()), level(spdlog::get_level()) {
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("sweep", std::make_shared<spdlog::sinks::ostream_sink_st>(lines)));
        spdlog::set_level(spdlog::level::warn);
        spdlog::default_logger()->set_pattern("%v");
    }
    ~FailureLog() {
        spdlog::set_default_logger(previous);
        spdlog::set_level(level);
    }
    // The lines logged since the last call, the last one first.
    std::string Take() {
        std::string text = lines.str();
        lines.str("");
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t last = text.rfind('\n');
        return last == std::string::npos ? text : text.substr(last + 1);
    }

private:
    std::ostringstream lines;
    std::shared_ptr<spdlog::logger> previous;
    spdlog::level::level_enum level;
};

// Set PZ_SWEEP_KEEP to a folder to keep each output that differs there, beside its input's name.
TEST(RedrawSweep, DISABLED_CorpusOutputsLookLikeTheirInputs) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(PZ_CORPUS_DIR))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const char* keep = std::getenv("PZ_SWEEP_KEEP");

    std::vector<Counts> counts(std::size(kRedraws));
    int drawn = 0;
    TempFolder folder;
    FailureLog log;
    for (const fs::path& file : files) {
        const std::wstring input = Utf8ToWide(file.string());
        mu::Document document;
        Picture before;
        try {
            document = mu::OpenDocument(input);
            before = RenderPage(document, 0, kZoom);
        } catch (const std::exception&) {
            continue;  // the input itself does not draw: nothing to compare with
        }
        ++drawn;
        for (size_t r = 0; r < std::size(kRedraws); ++r) {
            const std::wstring output = folder.File(L"out.pdf");
            fs::remove(WideToUtf8(output));
            log.Take();
            Counts& count = counts[r];
            if (!kRedraws[r].run(input, output)) {
                count.failed.push_back(file.filename().string() + ": " + log.Take());
                continue;
            }
            ++count.written;
            int different = 0;
            try {
                different = DifferentWhereBoth(RenderPage(output, 0, kZoom), kRedraws[r].expected(document));
            } catch (const std::exception& error) {
                different = -1;
            }
            if (different > before.width * before.height / 100 || different < 0) {
                count.differing.push_back(file.filename().string() + " (" + std::to_string(different) + " pixels)");
                if (keep != nullptr)
                    fs::copy_file(WideToUtf8(output),
                                  fs::path(keep) / (file.filename().string() + "." + kRedraws[r].name + ".pdf"),
                                  fs::copy_options::overwrite_existing);
            }
        }
    }

    std::cout << files.size() << " files, " << drawn << " whose first page draws\n";
    for (size_t r = 0; r < std::size(kRedraws); ++r) {
        std::cout << kRedraws[r].name << ": " << counts[r].written << " written, " << counts[r].failed.size()
                  << " failed, " << counts[r].differing.size() << " differ\n";
        for (const std::string& file : counts[r].differing)
            std::cout << "  differs: " << file << "\n";
        for (const std::string& file : counts[r].failed)
            std::cout << "  failed: " << file << "\n";
    }
}

}  // namespace
