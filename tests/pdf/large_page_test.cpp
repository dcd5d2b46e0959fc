// Pages are drawn as pictures within the picture budget, smaller when the page is large, keeping
// its proportions; pages too large for MuPDF's numbers are refused by every operation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/mu/picture_budget.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// The size a PNG's header gives.
std::pair<int, int> PngSize(const std::wstring& path) {
    const std::string bytes = ReadBytes(path);
    // Reads a big-endian 32-bit number. Each byte goes through unsigned char first, so bytes above
    // 0x7F are not sign-extended.
    const auto word = [&bytes](size_t at) {
        return static_cast<int>((static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at))) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + 2))) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + 3))));
    };
    // In a PNG, the IHDR width and height sit at bytes 16 and 20, after the 8-byte signature and
    // the chunk's length and type.
    return {word(16), word(20)};
}

struct LargePageCase {
    const char* name;
    float width;
    float height;
    float scale;  // the render's zoom; 0 for pages to images, which draws a pixel a point
};

// Every row is expected to end up drawn at close to the full budget. For example, 20000 x 20000
// points at a pixel a point would be 400 000 000 pixels.
const LargePageCase kLargePages[] = {
    {"Square20000Points", 20000, 20000, 0},
    {"Wide30000By10000", 30000, 10000, 0},
    {"Tall200By1000000", 200, 1000000, 0},
    {"A4AtZoom20", 595, 842, 20},
};

void PrintTo(const LargePageCase& row, std::ostream* os) { *os << row.name; }

class LargePagePicture : public testing::TestWithParam<LargePageCase> {};

TEST_P(LargePagePicture, IsDrawnSmallerKeepingItsProportions) {
    const LargePageCase& row = GetParam();
    TempFolder folder;
    const std::wstring input = folder.File(L"large.pdf");
    rawpdf::RawPdf pdf;
    char box[96];
    // Builds the media box text from the row; %.0f writes the sides as whole numbers.
    std::snprintf(box, sizeof box, "0 0 %.0f %.0f", static_cast<double>(row.width), static_cast<double>(row.height));
    pdf.AddContentPage("0 0 1 rg 0 0 100 100 re f", "<< >>", box);
    pdf.Write(WideToUtf8(input));

    std::vector<std::wstring> pictures;
    // MeasureCall records the cost of the whole drawing, and ExpectWithinBounds checks that cost
    // at the end.
    const CallCost cost = MeasureCall([&] {
        if (row.scale > 0) {
            PageRenderOptions options;
            options.outDir = folder.File(L"out");
            options.scale = row.scale;
            pictures = PdfRenderPagesToPng(input, options);
        } else {
            // Only a Written status yields pictures. The listed names are then joined to the
            // result's folder, so PngSize gets full paths.
            const ExportResult result = PdfExportPagesAsImages(input, folder.Path());
            if (result.status == ExportStatus::Written)
                pictures = ListFolder(result.folder);
            for (std::wstring& picture : pictures)
                picture = result.folder + L"/" + picture;
        }
    });
    ASSERT_EQ(pictures.size(), 1u);
    const auto [width, height] = PngSize(pictures[0]);
    EXPECT_TRUE(mu::FitsPictureBudget(width, height)) << width << " x " << height;
    // Rounding each side to whole pixels can shift the ratio by about a pixel on the shorter side,
    // hence the tolerance of 2 over the smaller side.
    EXPECT_NEAR(static_cast<double>(width) / height, static_cast<double>(row.width) / row.height,
                2.0 / std::min(width, height));
    // Drawn as large as the budget lets it, give or take the rounding of its sides.
    const double fill = static_cast<double>(width) * height / (mu::kPictureBudgetBytes / mu::kPictureBytesPerPixel);
    EXPECT_GT(fill, 0.95);
    ExpectWithinBounds(cost);
}

INSTANTIATE_TEST_SUITE_P(Cases, LargePagePicture, testing::ValuesIn(kLargePages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LargePagePicture, PageWithinTheBudgetKeepsItsZoom) {
    TempFolder folder;
    const std::wstring input = folder.File(L"a4.pdf");
    WriteCornerPdf(input, {FixturePage()});
    PageRenderOptions options;
    options.outDir = folder.File(L"out");
    options.scale = 2;
    const std::vector<std::wstring> pictures = PdfRenderPagesToPng(input, options);
    ASSERT_EQ(pictures.size(), 1u);
    // An A4 page of 595 x 842 points at zoom 2 gives 1190 x 1684 pixels. This fits the budget, so
    // the zoom is used unchanged.
    EXPECT_EQ(PngSize(pictures[0]), std::make_pair(1190, 1684));
}

// Page boxes MuPDF's numbers do not hold: every operation refuses the file and writes nothing.
struct OversizedCase {
    const char* name;
    const char* box;
};

// The first two boxes use 2 to the 31, one past the largest 32-bit int, and just over 2 to the 24,
// where a float stops holding every whole number. The last two place a corner beyond the 32-bit
// range.
const OversizedCase kOversized[] = {
    {"Height2147483648", "0 0 200 2147483648"},
    {"WidthJustOver2To24", "0 0 16777218 200"},
    {"CornerFarAway", "3000000000 0 3000000200 200"},
    {"NegativeCorner", "-2147483649 0 200 200"},
};

void PrintTo(const OversizedCase& row, std::ostream* os) { *os << row.name; }

// Each oversized box is paired with each operation from HostileOperations, making one test per
// pair.
class OversizedPage : public testing::TestWithParam<std::tuple<OversizedCase, OperationCase>> {};

TEST_P(OversizedPage, IsRefusedByEveryOperation) {
    TempFolder folder;
    WriteSeal(folder);
    const std::wstring input = folder.File(L"oversized.pdf");
    rawpdf::RawPdf pdf;
    pdf.AddContentPage("0 0 1 rg 0 0 100 100 re f", "<< >>", std::get<0>(GetParam()).box);
    pdf.Write(WideToUtf8(input));
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, OversizedPage,
                         testing::Combine(testing::ValuesIn(kOversized), testing::ValuesIn(HostileOperations())),
                         JoinedNames());

}  // namespace
