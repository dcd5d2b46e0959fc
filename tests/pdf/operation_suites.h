#pragma once
// For the suites that run the operations over a table of inputs: what one run works on, what it
// wrote, inputs made once for a whole suite, and test names from two tables of cases.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/text_util.h"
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
