// A page whose content decodes to more than its budget is damaged: one large stream named
// hundreds of times in /Contents, or one stream that inflates a thousandfold. Every operation
// that reads page content fails on it quickly, writes nothing and leaves nothing behind.

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/mu/content_budget.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// `bytes` of content (a comment line of blanks, what a reader skips fastest) deflated piece by
// piece, so the test never holds the inflated data.
std::string DeflatedBlankContent(size_t bytes) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::string in(1 << 20, ' ');
    in[0] = '%';
    std::string out;
    char buffer[1 << 16];
    for (size_t done = 0; done < bytes;) {
        const size_t length = std::min(in.size(), bytes - done);
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(length);
        done += length;
        const int flush = done == bytes ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        in[0] = ' ';
    }
    deflateEnd(&z);
    return out;
}

// One page whose /Contents names the stream `data` `times` times.
std::string PageNamingOneStream(const std::string& data, int times) {
    std::string contents;
    for (int i = 0; i < times; ++i)
        contents += "4 0 R ";
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [" + contents + "] >>",
         "<< /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"});
}

constexpr size_t kMiB = size_t{1} << 20;

struct ContentCase {
    const char* name;
    std::function<std::string()> file;
};

const ContentCase kContents[] = {
    {"OneMegabyteStreamNamed300Times", [] { return PageNamingOneStream(DeflatedBlankContent(kMiB), 300); }},
    {"OneStreamInflatingTo300Megabytes", [] { return PageNamingOneStream(DeflatedBlankContent(300 * kMiB), 1); }},
};

void PrintTo(const ContentCase& row, std::ostream* os) { *os << row.name; }

// The operations that read page content (merging and splitting copy it as it is).
std::vector<OperationCase> ContentReadingOperations() { return HostileOperationsExcept({"Merge", "Split"}); }

class ContentOverBudget : public testing::TestWithParam<std::tuple<ContentCase, OperationCase>> {};

TEST_P(ContentOverBudget, FailsQuicklyWithNothingWritten) {
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, std::get<0>(GetParam()).file());
    WriteSeal(folder);
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentOverBudget,
                         testing::Combine(testing::ValuesIn(kContents), testing::ValuesIn(ContentReadingOperations())),
                         JoinedNames());

TEST(ContentWithinBudget, IsReadWhole) {
    // A page of 64 MB of content, under the budget, still draws.
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, PageNamingOneStream(DeflatedBlankContent(kMiB), 64));
    EXPECT_TRUE(PdfRotatePages(input, folder.File(L"out.pdf"), 1));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 1);
}

}  // namespace
