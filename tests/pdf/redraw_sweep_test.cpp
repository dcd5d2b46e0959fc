// A sweep, not run by default (minutes on the whole corpus): rotate, crop and organize over every
// file of the damaged-PDF corpus, each output's first page drawn and compared with the input's
// first page drawn and then turned or cut. Prints how many outputs differ and which, for a person
// to look at. Run it from a release build:
//   build/release/tests/pdf_tests --gtest_also_run_disabled_tests --gtest_filter='*RedrawSweep*'

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/organize_pages.h"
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
    std::function<Picture(const Picture& input)> expected;
};

const SweptRedraw kRedraws[] = {
    {"rotate", [](const std::wstring& in, const std::wstring& out) { return PdfRotatePages(in, out, 1); },
     [](const Picture& input) { return TurnedClockwise(input); }},
    {"crop", [](const std::wstring& in, const std::wstring& out) { return PdfCropPages(in, out, &kCrop); },
     [](const Picture& input) {
         return input.width > 5 && input.height > 5 ? Cut(input, 5, 5, input.width - 5, input.height - 5) : input;
     }},
    {"organize",
     [](const std::wstring& in, const std::wstring& out) {
         PageRecord record;
         record.quarterTurns = 3;
         return PdfOrganizePages(out, {in}, {record});
     },
     [](const Picture& input) { return TurnedClockwise(TurnedClockwise(TurnedClockwise(input))); }},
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
    int failed = 0;
    int differ = 0;
    std::vector<std::string> differing;
};

TEST(RedrawSweep, DISABLED_CorpusOutputsLookLikeTheirInputs) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(PZ_CORPUS_DIR))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::vector<Counts> counts(std::size(kRedraws));
    int drawn = 0;
    std::mutex lock;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        TempFolder folder;
        for (size_t i = next++; i < files.size(); i = next++) {
            const std::wstring input = Utf8ToWide(files[i].string());
            Picture before;
            try {
                before = RenderPage(input, 0, kZoom);
            } catch (const std::exception&) {
                continue;  // the input itself does not draw: nothing to compare with
            }
            {
                const std::lock_guard<std::mutex> guard(lock);
                ++drawn;
            }
            for (size_t r = 0; r < std::size(kRedraws); ++r) {
                const std::wstring output = folder.File(L"out.pdf");
                fs::remove(WideToUtf8(output));
                const bool written = kRedraws[r].run(input, output);
                int different = 0;
                if (written) {
                    try {
                        const Picture after = RenderPage(output, 0, kZoom);
                        const Picture expected = kRedraws[r].expected(before);
                        different = DifferentWhereBoth(after, expected);
                        if (different <= after.width * after.height / 100)
                            different = 0;
                    } catch (const std::exception&) {
                        different = -1;
                    }
                }
                const std::lock_guard<std::mutex> guard(lock);
                Counts& count = counts[r];
                if (!written) {
                    ++count.failed;
                } else {
                    ++count.written;
                    if (different != 0) {
                        ++count.differ;
                        count.differing.push_back(files[i].filename().string() + " (" + std::to_string(different) +
                                                  " pixels)");
                    }
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();

    std::cout << files.size() << " files, " << drawn << " whose first page draws\n";
    for (size_t r = 0; r < std::size(kRedraws); ++r) {
        std::sort(counts[r].differing.begin(), counts[r].differing.end());
        std::cout << kRedraws[r].name << ": " << counts[r].written << " written, " << counts[r].failed << " failed, "
                  << counts[r].differ << " differ\n";
        for (const std::string& file : counts[r].differing)
            std::cout << "  " << file << "\n";
    }
}

}  // namespace
