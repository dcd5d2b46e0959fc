// Damaged and unusual PDFs from a fuzzing corpus through the object-level layer: the resource
// scan of page 1 for every kind and text written onto page 1. Each file must fail with an
// exception or succeed; nothing may crash or hang. Files are spread over threads, each with its
// own MuPDF context.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "layer_fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Tally {
    std::atomic<int> opened{0};
    std::atomic<int> scanned{0};
    std::atomic<int> written{0};
};

void RunFile(const fs::path& file, Tally& tally) {
    mu::PdfDocument document;
    try {
        document = mu::Own(pdf_open_document, file.string().c_str());
    } catch (const mu::Error&) {
        return;
    }
    ++tally.opened;
    PdfDocTools tools(document);
    try {
        for (int kind = 1; kind <= 3; ++kind)
            tools.GetPageResources(0, kind);
        ++tally.scanned;
    } catch (const std::exception&) {
    }
    try {
        PdfPageTools page = LoadPageTools(tools, 0);
        page.InsertText(72, 72, "\xE7\xAC\xAC" "3\xE9\xA1\xB5", 11, 0, "china-ss", L"", {}, {}, 0,
                        1, 0, 1, 1, 0);
        page.InsertText(72, 100, "Page 1\nof 3", 11, 0, "helv", L"", {1, 0, 0}, {}, 0, 1, 90,
                        0.5f, 1, 0);
        ++tally.written;
    } catch (const std::exception&) {
    }
}

TEST(MalformedCorpusThroughTheLayer, ScanAndTextOnPageOneNeverCrash) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(PZ_CORPUS_DIR))
        if (entry.is_regular_file() &&
            (entry.path().extension() == ".pdf" || entry.path().extension() == ".fuzz"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 600u);

    Tally tally;
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    const unsigned threadCount = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < files.size(); i = next++)
                RunFile(files[i], tally);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::cout << files.size() << " files: " << tally.opened << " opened, " << tally.scanned
              << " scanned, " << tally.written << " written\n";
    EXPECT_GT(tally.written, 0);
}

}  // namespace
