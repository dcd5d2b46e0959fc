// Damaged and unusual PDFs from a fuzzing corpus, run through page count, rendering of the first
// page, watermark removal, compression, image export and a merge with a good file. Each call must fail cleanly or give a valid output, and
// leave nothing else behind. Files are spread over threads, each with its own MuPDF context.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "pdf/ops/compress.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/remove_watermark.h"
#include "pdf/ops/render_pages.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

namespace fs = std::filesystem;

// Files MuPDF 1.21 itself cannot get through (hangs or crashes inside the library); skipped
// with the reason, so a newer MuPDF can be tried against them.
const std::set<std::string> kMuPdfDefects = {};

// Keeps regular files ending in .pdf or .fuzz that are not listed as defects, sorted so that every
// run hands out the files in the same order.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(PZ_CORPUS_DIR))
        if (entry.is_regular_file() && kMuPdfDefects.count(entry.path().filename().string()) == 0 &&
            (entry.path().extension() == ".pdf" || entry.path().extension() == ".fuzz"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Counters bumped from several threads at once, hence atomics. They only feed the summary printed
// at the end; none is asserted.
struct Tally {
    std::atomic<int> opened{0};
    std::atomic<int> rendered{0};
    std::atomic<int> merged{0};
    std::atomic<int> sheets{0};
    std::atomic<int> rewritten{0};
    std::atomic<int> exported{0};
};

// The tools that turn one file into one new document: each fails cleanly or writes a document
// that opens with the same number of pages.
std::string CheckRewrites(const std::wstring& input, int count, const TempFolder& work, Tally& tally) {
    // Each problem is appended as " text;" so that the problems of one file read as a single line.
    std::string problems;
    const struct {
        const char* name;
        bool (*run)(const std::wstring&, const std::wstring&);
    } tools[] = {{"watermark removal", PdfRemoveWatermark}, {"compress", PdfCompress}};
    for (const auto& tool : tools) {
        // A fresh folder per tool, removed once that tool is done, so each listing sees only what
        // this tool wrote.
        const std::wstring outDir = work.File(L"rewrite");
        fs::create_directory(WideToUtf8(outDir));
        const bool ok = tool.run(input, outDir + L"/out.pdf");
        const std::vector<std::wstring> written = ListFolder(outDir);
        // A tool that fails must leave its folder empty.
        if (!ok) {
            if (!written.empty())
                problems += std::string(" failed ") + tool.name + " left files;";
        } else if (written != std::vector<std::wstring>{L"out.pdf"}) {
            problems += std::string(" unexpected ") + tool.name + " output;";
        } else {
            ++tally.rewritten;
            try {
                // Compared with the count taken from the input. If the input counted -1 and the
                // tool still wrote a file, the mismatch is reported as well.
                if (const int got = PageCount(outDir + L"/out.pdf"); got != count)
                    problems += std::string(" ") + tool.name + " changed the page count " + std::to_string(count) + "->" + std::to_string(got) + ";";
            } catch (const std::exception& error) {
                problems += std::string(" ") + tool.name + " output does not open: " + error.what() + ";";
            }
        }
        fs::remove_all(WideToUtf8(outDir));
    }

    // This folder is not created here: on success it must hold one entry, the folder named in the
    // result, with as many files as the result counts.
    const std::wstring exportDir = work.File(L"export");
    const ExportResult result = PdfExportImages(input, exportDir);
    const std::vector<std::wstring> folders = ListFolder(exportDir);
    // Any status other than Written must leave no entry behind.
    if (result.status != ExportStatus::Written) {
        if (!folders.empty())
            problems += " image export without pictures left files;";
    } else if (folders.size() != 1 || static_cast<int>(ListFolder(result.folder).size()) != result.files) {
        problems += " image export wrote other files than it counted;";
    } else {
        ++tally.exported;
    }
    return problems;
}

// Everything wrong with one file, empty when all went well.
std::string CheckFile(const fs::path& file, const std::wstring& goodPdf, int goodPages,
                      Tally& tally) {
    const std::wstring input = Utf8ToWide(file.string());
    std::string problems;
    TempFolder work;

    // A count of zero or less does not count as opened. Only a negative count is itself a problem.
    const int count = PdfGetPageCount(input);
    if (count < 0)
        problems += " negative page count;";
    if (count > 0)
        ++tally.opened;

    PageRenderOptions options;
    options.outDir = work.File(L"render");
    // Only the first page is rendered, so exactly 1.png is expected, both as the returned path and
    // as the folder's contents.
    options.page = 1;
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(input, options);
    const std::vector<std::wstring> rendered = ListFolder(options.outDir);
    if (pictures.empty()) {
        if (!rendered.empty())
            problems += " failed rendering left files;";
    } else if (pictures != std::vector<std::wstring>{options.outDir + L"/1.png"} ||
               rendered != std::vector<std::wstring>{L"1.png"}) {
        problems += " unexpected pictures;";
    } else {
        ++tally.rendered;
        try {
            const Picture picture = LoadPicture(pictures[0]);
            if (picture.width <= 0 || picture.height <= 0)
                problems += " empty picture;";
        } catch (const std::exception& error) {
            problems += std::string(" unreadable picture: ") + error.what() + ";";
        }
    }

    problems += CheckRewrites(input, count, work, tally);

    const std::wstring outDir = work.File(L"out");
    fs::create_directory(WideToUtf8(outDir));
    const std::wstring merged = outDir + L"/merged.pdf";
    // The damaged file comes first, then the good one.
    const bool mergedOk = PdfMergeFiles(nullptr, {input, goodPdf}, merged);
    const std::vector<std::wstring> written = ListFolder(outDir);
    if (!mergedOk) {
        if (!written.empty())
            problems += " failed merge left files;";
    } else if (written != std::vector<std::wstring>{L"merged.pdf"}) {
        problems += " unexpected merge output;";
    } else {
        ++tally.merged;
        try {
            const int mergedPages = PageCount(merged);
            // For example, a 3-page damaged file merged with the 2-page good file must give 5
            // pages.
            if (mergedPages != count + goodPages)
                problems += " merged " + std::to_string(mergedPages) + " pages, expected " +
                            std::to_string(count + goodPages) + ";";
        } catch (const std::exception& error) {
            problems += std::string(" merged file does not open: ") + error.what() + ";";
        }
    }

    // Several pages per sheet: 2 x 2 on A4, the damaged file first.
    const std::wstring sheetDir = work.File(L"sheets");
    fs::create_directory(WideToUtf8(sheetDir));
    NUpOptions grid;
    grid.paper = &kPaperSizes.at(4);
    grid.rows = 2;
    grid.cols = 2;
    // The damaged file is placed first on the sheets, ahead of the good file.
    const bool sheetsOk = PdfMergeToOnePage({input, goodPdf}, sheetDir + L"/sheets.pdf", grid);
    const std::vector<std::wstring> sheetFiles = ListFolder(sheetDir);
    if (!sheetsOk) {
        if (!sheetFiles.empty())
            problems += " failed sheets left files;";
    } else if (sheetFiles != std::vector<std::wstring>{L"sheets.pdf"}) {
        problems += " unexpected sheets output;";
    } else {
        ++tally.sheets;
        try {
            const int sheetPages = PageCount(sheetDir + L"/sheets.pdf");
            // Four cells per sheet, rounded up: 3 + 2 = 5 pages give (5 + 3) / 4 = 2 sheets.
            if (sheetPages != (count + goodPages + 3) / 4)
                problems.append(" ").append(std::to_string(sheetPages)).append(" sheets;");
        } catch (const std::exception& error) {
            problems += std::string(" sheets file does not open: ") + error.what() + ";";
        }
    }
    return problems;
}

TEST(MalformedCorpus, EveryFileFailsCleanlyOrGivesAValidOutput) {
    const std::vector<fs::path> files = CorpusFiles();
    // Guards against a missing or emptied corpus folder passing vacuously.
    ASSERT_GT(files.size(), 600u);
    SetPdfOpenFailureNotifier(nullptr);
    TempFolder folder;
    const std::wstring goodPdf = folder.File(L"good.pdf");
    // Two pages, matching the goodPages of 2 passed to CheckFile below.
    WriteCornerPdf(goodPdf, {FixturePage(), SizedPage(300, 300)});

    Tally tally;
    // Every thread takes the next index atomically, so each file is checked by exactly one thread.
    std::atomic<size_t> next{0};
    std::mutex problemsMutex;
    std::vector<std::string> problems;
    // hardware_concurrency may return 0, so at least two threads always run.
    const unsigned threadCount = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < files.size(); i = next++) {
                std::string found;
                try {
                    found = CheckFile(files[i], goodPdf, 2, tally);
                } catch (const std::exception& error) {
                    found = std::string(" exception escaped: ") + error.what();
                }
                if (!found.empty()) {
                    // The problem list is shared by all threads.
                    std::lock_guard lock(problemsMutex);
                    problems.push_back(files[i].filename().string() + ":" + found);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    // Sorted so that the report does not depend on how the threads were scheduled.
    std::sort(problems.begin(), problems.end());
    std::string report;
    for (const std::string& problem : problems)
        report += problem + "\n";
    EXPECT_TRUE(problems.empty()) << report;
    // The summary is printed whether or not any problem was found.
    std::cout << files.size() << " files: " << tally.opened << " counted, " << tally.rendered
              << " rendered, " << tally.merged << " merged, " << tally.sheets << " laid out on sheets, "
              << tally.rewritten << " rewritten, " << tally.exported << " with images exported\n";
}

}  // namespace
