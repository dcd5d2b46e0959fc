#pragma once
// For the tests of hostile inputs: every operation that reads a user's file, run the same way, and
// the time and memory one call takes. The bounds are generous (they catch work without end, not
// slowness); memory is the growth of the process's peak resident set over the call.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/static_tables.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/compress.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_pages.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/remove_watermark.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf/ops/split_file.h"
#include "pdf_test_support.h"

namespace pdftest {

struct CallCost {
    double seconds = 0;
    int64_t peakGrowthBytes = 0;
};

// A size field of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when it is not there.
inline int64_t ReadStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// Runs `call` and measures it. The peak is reset first (Linux keeps it per process), so the growth
// counts this call only.
template <typename Call>
CallCost MeasureCall(Call&& call) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t before = ReadStatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    call();
    CallCost cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakGrowthBytes = ReadStatusKb("VmHWM") - before;
    return cost;
}

// One operation on the file at `input`, writing into `folder` (which holds "seal.png" to stamp);
// true when it reported success.
struct OperationCase {
    const char* name;
    std::function<bool(const std::wstring& input, const TempFolder& folder)> run;
};

inline void PrintTo(const OperationCase& row, std::ostream* os) { *os << row.name; }

inline std::vector<OperationCase> HostileOperations() {
    static const CropRect crop = {0, 0, 100, 100};
    static const PageNumberPosition bottomCentre = 3;
    static const PageNumberFormat ofTotal = 1;
    return {
        {"Render",
         [](auto& in, auto& folder) {
             PageRenderOptions options;
             options.outDir = folder.Path();
             options.width = options.height = 100;
             return !PdfRenderPagesToPng(in, options).empty();
         }},
        {"ExportPages",
         [](auto& in, auto& folder) { return PdfExportPagesAsImages(in, folder.Path()).status == ExportStatus::Written; }},
        {"Rotate", [](auto& in, auto& folder) { return PdfRotatePages(in, folder.File(L"out.pdf"), 1); }},
        {"Crop", [](auto& in, auto& folder) { return PdfCropPages(in, folder.File(L"out.pdf"), &crop); }},
        {"Organize", [](auto& in, auto& folder) { return PdfOrganizePages(folder.File(L"out.pdf"), {in}, {PageRecord{}}); }},
        {"Merge", [](auto& in, auto& folder) { return PdfMergeFiles(nullptr, {in, in}, folder.File(L"out.pdf")); }},
        {"Split",
         [](auto& in, auto& folder) {
             std::vector<std::wstring> written;
             return PdfSplitFile(in, {SplitRun{1, 1, false}}, folder.Path(), written);
         }},
        {"SeveralPerSheet",
         [](auto& in, auto& folder) {
             NUpOptions options;
             options.paper = &kPaperSizes.at(4);
             options.rows = options.cols = 2;
             return PdfMergeToOnePage({in}, folder.File(L"out.pdf"), options);
         }},
        {"Stamp",
         [](auto& in, auto& folder) {
             return PdfInsertImages(in, {{folder.File(L"seal.png"), 1, 10, 10, 50, 50}}, folder.File(L"out.pdf"));
         }},
        {"Compress", [](auto& in, auto& folder) { return PdfCompress(in, folder.File(L"out.pdf")); }},
        {"RemoveWatermark", [](auto& in, auto& folder) { return PdfRemoveWatermark(in, folder.File(L"out.pdf")); }},
        {"PageNumbers",
         [](auto& in, auto& folder) {
             return PdfAddPageNumbers(in, folder.File(L"out.pdf"), &bottomCentre, &ofTotal, 20, 20, "china-ss");
         }},
    };
}

// HostileOperations() and the two that rewrite a file's encryption: every operation that saves
// what it reads, or draws it as pictures.
inline std::vector<OperationCase> SavingAndDrawingOperations() {
    std::vector<OperationCase> rows = HostileOperations();
    rows.push_back({"Encrypt", [](auto& in, auto& folder) { return PdfEncryptFile(in, folder.File(L"out.pdf"), "pw"); }});
    rows.push_back({"Decrypt", [](auto& in, auto& folder) { return PdfDecryptFile(in, folder.File(L"out.pdf"), ""); }});
    return rows;
}

namespace detail {
inline std::vector<OperationCase> SelectOperations(std::initializer_list<std::string_view> names, bool named) {
    std::vector<OperationCase> rows;
    for (const OperationCase& row : HostileOperations()) {
        bool listed = false;
        for (const std::string_view name : names)
            listed = listed || name == row.name;
        if (listed == named)
            rows.push_back(row);
    }
    return rows;
}
}  // namespace detail

// The rows of HostileOperations() named in `names`, in their order there.
inline std::vector<OperationCase> HostileOperationsNamed(std::initializer_list<std::string_view> names) {
    return detail::SelectOperations(names, true);
}

// The rows of HostileOperations() not named in `names`, in their order there.
inline std::vector<OperationCase> HostileOperationsExcept(std::initializer_list<std::string_view> names) {
    return detail::SelectOperations(names, false);
}

// Writes "seal.png", the picture the stamping places, into `folder`.
inline void WriteSeal(const TempFolder& folder) { WritePng(folder.File(L"seal.png"), 8, 8, 0xFF0000); }

// Bounds no sane run of an operation on a small file comes near. The time is a guard against work
// without end only, ten times and more what the slowest of these calls needs in the sanitized
// build on two busy processors; how long operations take is measured in bench/.
constexpr double kMaxSeconds = 300;
constexpr int64_t kMaxPeakGrowthBytes = int64_t{1} << 30;

inline void ExpectWithinBounds(const CallCost& cost) {
    EXPECT_LT(cost.seconds, kMaxSeconds);
    EXPECT_LT(cost.peakGrowthBytes, kMaxPeakGrowthBytes);
}

// Runs `operation` on `input`, writing into `folder`: it fails within the bounds and leaves the
// folder as it found it.
inline void ExpectRefusedWithNothingWritten(const OperationCase& operation, const std::wstring& input,
                                            const TempFolder& folder) {
    const std::vector<std::wstring> before = folder.List();
    bool succeeded = true;
    const CallCost cost = MeasureCall([&] { succeeded = operation.run(input, folder); });
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(folder.List(), before) << "nothing written, nothing left behind";
    ExpectWithinBounds(cost);
}

// Runs `operation` on `input`, writing into `folder`: it succeeds within the bounds.
inline void ExpectDoneWithinBounds(const OperationCase& operation, const std::wstring& input, const TempFolder& folder) {
    bool succeeded = false;
    const CallCost cost = MeasureCall([&] { succeeded = operation.run(input, folder); });
    EXPECT_TRUE(succeeded);
    ExpectWithinBounds(cost);
}

}  // namespace pdftest
