#pragma once
// For the suites that run the operations over a table of inputs: what one run works on, what it
// wrote, inputs made once for a whole suite, and test names from two tables of cases.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/static_tables.h"
#include "app/text_util.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/compress.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/remove_watermark.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf/ops/split_file.h"
#include "pdf_test_support.h"

namespace pdftest {

// What one run of an operation works on.
struct Work {
    std::wstring input;    // the file under test
    std::wstring plain;    // an ordinary PDF, for the operations that take several files
    std::wstring picture;  // a PNG to place
    std::wstring out;      // an empty folder for what the operation writes

    // The file an operation that writes one file writes.
    std::wstring Output() const { return out + L"/out.pdf"; }
};

// The files an operation wrote (PDFs or pictures), or nothing when it failed.
using Outputs = std::optional<std::vector<std::wstring>>;

inline Outputs One(bool ok, const std::wstring& file) { return ok ? Outputs{{file}} : std::nullopt; }

// An operation in a suite's table; `password` opens what it writes.
struct WorkOperation {
    const char* name;
    std::function<Outputs(const Work&)> run;
    const char* password = "";
};

inline void PrintTo(const WorkOperation& row, std::ostream* os) { *os << row.name; }

// Operations the suites run alike, on the input into Output() (splitting into the folder).
inline Outputs RunCompress(const Work& w) { return One(PdfCompress(w.input, w.Output()), w.Output()); }
inline Outputs RunRemoveWatermark(const Work& w) { return One(PdfRemoveWatermark(w.input, w.Output()), w.Output()); }
inline Outputs RunDecrypt(const Work& w) { return One(PdfDecryptFile(w.input, w.Output(), ""), w.Output()); }
inline Outputs RunEncrypt(const Work& w, const std::string& password) {
    return One(PdfEncryptFile(w.input, w.Output(), password), w.Output());
}
// The bare number at the bottom centre, 10 points from the edges.
inline Outputs RunPageNumbers(const Work& w) {
    const PageNumberPosition position = 3;
    const PageNumberFormat format = 0;
    return One(PdfAddPageNumbers(w.input, w.Output(), &position, &format, 10, 10, "china-ss"), w.Output());
}
// The input, then the plain PDF.
inline Outputs RunMergeWithPlain(const Work& w) {
    return One(PdfMergeFiles(nullptr, {w.input, w.plain}, w.Output()), w.Output());
}
// The input, then the plain PDF, `rows` x `cols` pages to an A4 sheet.
inline Outputs RunSeveralPerSheet(const Work& w, int rows, int cols) {
    NUpOptions grid;
    grid.paper = &kPaperSizes.at(4);
    grid.rows = rows;
    grid.cols = cols;
    return One(PdfMergeToOnePage({w.input, w.plain}, w.Output(), grid), w.Output());
}
inline Outputs RunSplit(const Work& w, const SplitGroups& groups) {
    std::vector<std::wstring> written;
    if (!PdfSplitFile(w.input, groups, w.out, written))
        return std::nullopt;
    return written;
}

// The files an export wrote, nothing when it found nothing to write, or nothing at all on failure.
inline Outputs Exported(const ExportResult& result) {
    if (result.status == ExportStatus::Failed)
        return std::nullopt;
    std::vector<std::wstring> files;
    if (result.status == ExportStatus::Written)
        for (const std::wstring& name : ListFolder(result.folder))
            files.push_back(result.folder + L"/" + name);
    return files;
}

// Every operation that reads a user's file, on a one-page input: the saving ones, pages to
// pictures, image export and the page count (which writes nothing).
inline std::vector<WorkOperation> EveryOperation() {
    static const char kPassword[] = "chain";
    return {
        {"Compress", RunCompress},
        {"AddImage",
         [](const Work& w) {
             return One(PdfInsertImages(w.input, {{w.picture, 1, 150, 10, 20, 20}}, w.Output()), w.Output());
         }},
        {"PageNumbers", RunPageNumbers},
        {"RemoveWatermark", RunRemoveWatermark},
        {"Rotate", [](const Work& w) { return One(PdfRotatePages(w.input, w.Output(), 2), w.Output()); }},
        {"Crop",
         [](const Work& w) {
             const CropRect rect{0, 0, 190, 190};
             return One(PdfCropPages(w.input, w.Output(), &rect), w.Output());
         }},
        {"Organize",
         [](const Work& w) { return One(PdfOrganizePages(w.Output(), {w.input}, {PageRecord()}), w.Output()); }},
        {"Merge", RunMergeWithPlain},
        {"SeveralPerSheet", [](const Work& w) { return RunSeveralPerSheet(w, 2, 1); }},
        {"Split", [](const Work& w) { return RunSplit(w, {{1, 1, false}}); }},
        {"Encrypt", [](const Work& w) { return RunEncrypt(w, kPassword); }, kPassword},
        {"Decrypt", RunDecrypt},
        {"RenderPages",
         [](const Work& w) -> Outputs {
             PageRenderOptions options;
             options.outDir = w.out + L"/pictures";
             const std::vector<std::wstring> pictures = PdfRenderPagesToPng(w.input, options);
             if (pictures.empty())
                 return std::nullopt;
             return pictures;
         }},
        {"ExportPages", [](const Work& w) { return Exported(PdfExportPagesAsImages(w.input, w.out)); }},
        {"ExportImages", [](const Work& w) { return Exported(PdfExportImages(w.input, w.out)); }},
        {"PageCount",
         [](const Work& w) -> Outputs {
             if (PdfGetPageCount(w.input) != 1)
                 return std::nullopt;
             return std::vector<std::wstring>{};
         }},
    };
}

// Files anywhere below `folder` (a folder a failed render made first, empty, does not count).
inline std::vector<std::string> FilesUnder(const std::wstring& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WideToUtf8(folder)))
        if (!entry.is_directory())
            files.push_back(entry.path().string());
    return files;
}

inline bool IsPdf(const std::wstring& path) { return path.size() > 4 && path.substr(path.size() - 4) == L".pdf"; }

// The first page of a written PDF (opened with `password` when it has one), or a picture.
inline Picture FirstPicture(const std::wstring& path, const std::string& password) {
    return IsPdf(path) ? RenderPage(OpenWith(path, password), 0) : LoadPicture(path);
}

// A parameterised suite whose inputs are made once for all its tests, since making them is slow:
// `Suite::MakeFixtures(folder)` writes each input as "<name>.pdf" beside "plain.pdf" and
// "green.png". Each test has an empty folder of its own for the outputs.
template <typename Suite, typename Param>
class SharedFixtureSuite : public testing::TestWithParam<Param> {
public:
    static void SetUpTestSuite() {
        fixtures = new TempFolder;
        Suite::MakeFixtures(*fixtures);
    }
    static void TearDownTestSuite() {
        delete fixtures;
        fixtures = nullptr;
    }

protected:
    // The input named `name` with the suite's other files, writing into this test's folder.
    Work WorkOn(const std::string& name) const {
        return {fixtures->File(Utf8ToWide(name) + L".pdf"), fixtures->File(L"plain.pdf"), fixtures->File(L"green.png"),
                folder.Path()};
    }

    TempFolder folder;

private:
    inline static TempFolder* fixtures = nullptr;
};

// Names a test over two tables of cases (testing::Combine) "<first row>_<second row>".
struct JoinedNames {
    template <typename First, typename Second>
    std::string operator()(const testing::TestParamInfo<std::tuple<First, Second>>& info) const {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    }
};

}  // namespace pdftest
