// Files of the damaged-PDF corpus that one operation handled and another refused: each goes
// through every operation, and what an operation writes without changing the pages' look draws
// as its input does.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/ops/decrypt_file.h"

using namespace pdftest;

namespace {

struct CorpusFile {
    const char* name;
    const char* file;
};

void PrintTo(const CorpusFile& row, std::ostream* os) { *os << row.name; }

const CorpusFile kFiles[] = {
    // Owner-protected (RC4, 128 bits, no user password), with bytes before its header: MuPDF
    // repairs it as it opens.
    {"OwnerProtectedWithLeadingJunk", "leading-junk.pdf"},
    // An inline image whose colour space is a name of the page's /ColorSpace resources.
    {"InlineImageNamedColourSpace", "inline-image-colorspace-lookup.pdf"},
};

// Every operation that reads a user's file, and removing a password that is not there.
std::vector<OperationCase> EveryOperation() {
    std::vector<OperationCase> rows = HostileOperations();
    rows.push_back({"RemovePassword", [](auto& in, auto& folder) {
                        return PdfDecryptFile(in, folder.File(L"out.pdf"), "");
                    }});
    return rows;
}

// The operations whose first written page shows what the input's first page shows.
const std::set<std::string> kKeepTheLook = {"Organize", "Merge", "Split", "Compress", "RemoveWatermark",
                                            "RemovePassword"};

class CorpusEveryOperation : public testing::TestWithParam<std::tuple<CorpusFile, OperationCase>> {
protected:
    TempFolder folder;
};

TEST_P(CorpusEveryOperation, SucceedsAndKeepsWhatThePageShows) {
    const auto& [file, operation] = GetParam();
    const std::wstring input = Utf8ToWide(std::string(PZ_CORPUS_DIR) + "/" + file.file);
    WriteSeal(folder);
    ExpectDoneWithinBounds(operation, input, folder);
    if (kKeepTheLook.count(operation.name) == 0)
        return;
    std::wstring written = folder.File(L"out.pdf");
    if (std::string(operation.name) == "Split") {
        const std::vector<std::wstring> parts = ListFolder(folder.Path());
        ASSERT_EQ(parts.size(), 2u) << "the part and the seal";
        written = folder.File(parts[0] == L"seal.png" ? parts[1] : parts[0]);
    }
    EXPECT_TRUE(RenderPage(written, 0, 0.25f).rgb == RenderPage(input, 0, 0.25f).rgb);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusEveryOperation,
                         testing::Combine(testing::ValuesIn(kFiles),
                                          testing::ValuesIn(EveryOperation())),
                         JoinedNames());

}  // namespace
