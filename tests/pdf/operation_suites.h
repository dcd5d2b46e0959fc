#pragma once
// For the suites that run the operations over a table of inputs: what one run works on, what it
// wrote, inputs made once for a whole suite, and test names from two tables of cases.

#include <gtest/gtest.h>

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
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/remove_watermark.h"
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
