// Pictures MuPDF decodes keep the picture budget the program's other picture readers keep (one
// frame up to 256 MB at 4 bytes a pixel, a GIF's frames all together), judged from the sizes they
// declare before anything is decoded: a few bytes of GIF can declare a 65,535 x 65,535 frame.
// Every operation that would decode such a picture refuses it quickly and writes nothing; image
// export leaves such an image out and counts it.

#include <gtest/gtest.h>

#include <functional>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/mu/picture_budget.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/images_to_pdf.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/picture_check.h"
#include "pdf_test_support.h"
#include "picture_fixtures.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

std::string Le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }

// A GIF on a `screen` x `screen` canvas whose `frames` frames each declare `side` x `side` pixels
// at the top left, with two bytes of picture data each: MuPDF decodes every frame to its full
// declared size.
std::string GifWithFrames(int screen, int side, int frames) {
    std::string gif = "GIF89a" + Le16(screen) + Le16(screen) + std::string("\x00\x00\x00", 3);
    for (int i = 0; i < frames; ++i)
        gif += "\x2C" + Le16(0) + Le16(0) + Le16(side) + Le16(side) + std::string("\x00\x02\x02\x4C\x01\x00", 6);
    return gif + "\x3B";
}

// An RGB PNG whose header declares `side` x `side` pixels, with a few rows of data.
std::string PngDeclaring(int side) {
    const std::string header = Be32(static_cast<uint32_t>(side)) + Be32(static_cast<uint32_t>(side)) +
                               std::string("\x08\x02\x00\x00\x00", 5);
    const std::string rows = "\x78\x01\x01\x04\x00\xFB\xFF\x00\x00\x00\x00\x00\x04\x00\x01";  // 4 zero bytes
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", rows) + PngChunk("IEND", "");
}

struct PictureCase {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
};

const PictureCase kOverBudget[] = {
    {"GifFrame65535OnAOnePixelScreen", "frame.gif", [] { return GifWithFrames(1, 65535, 1); }},
    {"GifFrameJustOverTheBudget", "frame.gif", [] { return GifWithFrames(1, 8200, 1); }},
    {"GifFramesOverTheBudgetTogether", "frames.gif", [] { return GifWithFrames(1000, 1000, 80); }},
    {"GifScreenOverTheBudget", "screen.gif", [] { return GifWithFrames(9000, 1, 1); }},
    {"Png20000Square", "large.png", [] { return PngDeclaring(20000); }},
    {"Jp2Declaring20000Square", "large.jp2", [] { return Jp2(20000, 20000, J2kDeclaring(20000, 20000)); }},
    // libjpeg keeps the coefficients of a JPEG it reads in several scans, 269 MB of them here.
    {"ProgressiveJpegOverTheBudget", "large.jpg", [] { return JpegDeclaring(6700, 6700, 3); }},
    {"JpegWithAScanPerComponentOverTheBudget", "scans.jpg", [] { return JpegDeclaring(6700, 6700, 3, {0xC0, 1}); }},
};

void PrintTo(const PictureCase& row, std::ostream* os) { *os << row.name; }

// The operations that open a picture as a document, and those that take it as a picture: they run
// on the picture, writing into a folder that also holds "page.pdf", a plain one-page PDF to stamp on.
std::vector<OperationCase> PictureOperations() {
    std::vector<OperationCase> rows = HostileOperationsNamed({"Render", "ExportPages", "Rotate", "Organize"});
    rows.push_back({"ImagesToPdf", [](auto& picture, auto& folder) { return ImagesToPdf({picture}, folder.File(L"out.pdf")); }});
    rows.push_back({"SeveralPerSheet", [](auto& picture, auto& folder) {
                        NUpOptions options;
                        options.paper = &kPaperSizes.at(4);
                        return PdfMergeToOnePage({folder.File(L"page.pdf"), picture}, folder.File(L"out.pdf"), options);
                    }});
    rows.push_back({"Stamp", [](auto& picture, auto& folder) {
                        return PdfInsertImages(folder.File(L"page.pdf"), {{picture, 1, 10, 10, 50, 50}},
                                               folder.File(L"out.pdf"));
                    }});
    return rows;
}

class PictureOverBudget : public testing::TestWithParam<std::tuple<PictureCase, OperationCase>> {};

TEST_P(PictureOverBudget, IsRefusedBeforeDecodingWithNothingWritten) {
    const PictureCase& picture = std::get<0>(GetParam());
    TempFolder folder;
    const std::wstring path = folder.File(Utf8ToWide(picture.fileName));
    WriteText(path, picture.bytes());
    WriteCornerPdf(folder.File(L"page.pdf"), {FixturePage()});
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), path, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureOverBudget,
                         testing::Combine(testing::ValuesIn(kOverBudget), testing::ValuesIn(PictureOperations())),
                         JoinedNames());

class PictureCheck : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureCheck, SaysTheWindowsShouldRefuseIt) {
    TempFolder folder;
    const std::wstring path = folder.File(Utf8ToWide(GetParam().fileName));
    WriteText(path, GetParam().bytes());
    EXPECT_FALSE(PictureFitsBudget(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureCheck, testing::ValuesIn(kOverBudget),
                         [](const auto& info) { return std::string(info.param.name); });

struct FittingCase {
    const char* name;
    const char* fileName;
    std::function<void(const std::wstring& path)> write;
};

const FittingCase kFitting[] = {
    {"SmallGif", "small.gif", [](auto& path) { WriteGif(path, 40, 30, 0x00FF00); }},
    {"AnimationWithinTheBudget", "frames.gif", [](auto& path) { WriteText(path, GifWithFrames(64, 64, 20)); }},
    {"FrameOffTheScreenIsNeverDecoded", "off.gif",
     [](auto& path) {
         std::string gif = GifWithFrames(8, 8, 1);
         gif.insert(gif.size() - 1, "\x2C" + Le16(100) + Le16(100) + Le16(65535) + Le16(65535) +
                                        std::string("\x00\x02\x02\x4C\x01\x00", 6));
         WriteText(path, gif);
     }},
    {"PngAtTheBudget", "edge.png", [](auto& path) { WriteText(path, PngDeclaring(8192)); }},
    {"BaselineJpegAtTheBudget", "edge.jpg", [](auto& path) { WriteText(path, JpegDeclaring(8192, 8192, 3, {0xC0})); }},
    {"ProgressiveJpegSubsampledWithinTheBudget", "photo.jpg",
     [](auto& path) { WriteText(path, JpegDeclaring(8000, 8000, 3, {0xC2, 0, 0x22})); }},
    {"NotAPicture", "text.png", [](auto& path) { WriteText(path, "not a picture"); }},
    {"Missing", "missing.png", [](auto&) {}},
};

void PrintTo(const FittingCase& row, std::ostream* os) { *os << row.name; }

class PictureWithinBudget : public testing::TestWithParam<FittingCase> {};

TEST_P(PictureWithinBudget, IsLeftToTheOperation) {
    TempFolder folder;
    const std::wstring path = folder.File(Utf8ToWide(GetParam().fileName));
    GetParam().write(path);
    EXPECT_TRUE(PictureFitsBudget(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureWithinBudget, testing::ValuesIn(kFitting),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureWithinBudget, SmallAnimationStillBecomesAPage) {
    TempFolder folder;
    const std::wstring path = folder.File(L"frames.gif");
    WriteText(path, GifWithFrames(64, 64, 20));
    EXPECT_TRUE(ImagesToPdf({path}, folder.File(L"out.pdf")));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 1);
}

// A PDF image XObject of `width` x `height` with a few bytes of data (MuPDF pads the rest).
std::string ImageObject(int width, int height, const std::string& kind) {
    return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
           std::to_string(height) + " " + kind + " /Length 4 >>\nstream\n\x00\x00\x00\x00\nendstream";
}

struct ExportCase {
    const char* name;
    std::vector<std::string> images;  // image objects, numbered from 3 on
    ExportStatus status;
    int files;
    int skipped;
};

const std::string kSmallGrey = ImageObject(4, 4, "/ColorSpace /DeviceGray /BitsPerComponent 8");
const std::string kHugeRgb = ImageObject(20000, 20000, "/ColorSpace /DeviceRGB /BitsPerComponent 8");
const std::string kHugeMask = ImageObject(65000, 65000, "/ImageMask true /BitsPerComponent 1");

// An image declared 10 x 10 whose data is `data` under `filter`.
std::string SmallImageOf(const std::string& filter, const std::string& data) {
    return "<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8 " +
           filter + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

const std::string kWideFax = ImageObject(10, 10, "/ImageMask true /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                                 "/DecodeParms << /K -1 /Columns 2000000000 >>");
const std::string kTallFax = ImageObject(10, 10, "/ImageMask true /BitsPerComponent 1 /Filter [/CCITTFaxDecode] "
                                                 "/DecodeParms [<< /K -1 /Columns 10000 /Rows 10000 >>]");
const std::string kLargeCodestream = SmallImageOf("/Filter /JPXDecode", J2kDeclaring(20000, 20000));
const std::string kLargeJp2 =
    SmallImageOf("/Filter /JPXDecode", Jp2(20000, 20000, J2kDeclaring(20000, 20000)));
const std::string kLargeSoftMask = "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8 /SMask 6 0 R /Length 4 >>\nstream\n\x00\x00\x00\x00\nendstream";

const ExportCase kExports[] = {
    {"HugeImageBesideASmallOne", {kSmallGrey, kHugeRgb}, ExportStatus::Written, 1, 1},
    {"FaxLinesWiderThanTheBudget", {kSmallGrey, kWideFax}, ExportStatus::Written, 1, 1},
    {"FaxRowsOverTheBudget", {kTallFax, kSmallGrey}, ExportStatus::Written, 1, 1},
    {"JpxCodestreamOverTheBudget", {kSmallGrey, kLargeCodestream}, ExportStatus::Written, 1, 1},
    {"Jp2HeaderOverTheBudget", {kLargeJp2, kSmallGrey}, ExportStatus::Written, 1, 1},
    // Object 6 is the soft mask of object 5: both are left out, the one as itself, the other as
    // what decoding it would take.
    {"JpxSoftMaskOverTheBudget", {kSmallGrey, kSmallGrey, kLargeSoftMask, kLargeCodestream}, ExportStatus::Written, 2, 2},
    {"OnlyHugeImages", {kHugeRgb, kHugeMask}, ExportStatus::NothingToExport, 0, 2},
    {"HugeOneBitMask", {kHugeMask, kSmallGrey}, ExportStatus::Written, 1, 1},
};

void PrintTo(const ExportCase& row, std::ostream* os) { *os << row.name; }

class ExportOverBudget : public testing::TestWithParam<ExportCase> {};

TEST_P(ExportOverBudget, LeavesTheImageOutAndCountsIt) {
    const ExportCase& row = GetParam();
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    objects.insert(objects.end(), row.images.begin(), row.images.end());
    TempFolder folder;
    const std::wstring input = folder.File(L"images.pdf");
    WriteText(input, rawpdf::FileFromObjects(objects));

    ExportResult result;
    const CallCost cost = MeasureCall([&] { result = PdfExportImages(input, folder.File(L"out")); });
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.files, row.files);
    EXPECT_EQ(result.skipped, row.skipped);
    EXPECT_EQ(ListFolder(folder.File(L"out/images")).size(), static_cast<size_t>(row.files));
    ExpectWithinBounds(cost);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportOverBudget, testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

struct JpxSizeCase {
    const char* name;
    std::string bytes;
    bool declared;
    int64_t width;
    int64_t height;
};

const JpxSizeCase kJpxSizes[] = {
    {"Codestream", J2kDeclaring(300, 200), true, 300, 200},
    {"CodestreamWithAnOffset", J2kDeclaring(90, 45, 10, 5), true, 90, 45},
    {"Jp2", Jp2(300, 200, J2kDeclaring(300, 200)), true, 300, 200},
    {"Jp2WhoseCodestreamIsLarger", Jp2(10, 10, J2kDeclaring(30000, 20)), true, 30000, 20},
    {"Jp2WhoseHeaderIsLarger", Jp2(40000, 30, J2kDeclaring(10, 10)), true, 40000, 30},
    {"Jp2WithAnEightByteLength",
     Box("jP  ", std::string("\x0D\x0A\x87\x0A", 4)) + Be32(1) + "jp2c" + Be32(0) +
         Be32(static_cast<uint32_t>(J2kDeclaring(70000, 1).size() + 16)) + J2kDeclaring(70000, 1),
     true, 70000, 1},
    {"Jp2WhoseLastBoxRunsToTheEnd", Box("jP  ", std::string("\x0D\x0A\x87\x0A", 4)) + Be32(0) + "jp2c" + J2kDeclaring(64, 32),
     true, 64, 32},
    {"TruncatedCodestream", J2kDeclaring(300, 200).substr(0, 15), false, 0, 0},
    {"BoxLongerThanTheDataIsReadToTheEnd", Be32(4000) + "jp2h" + Box("ihdr", Be32(5) + Be32(6)), true, 6, 5},
    {"NoJpegTwoThousand", "not a picture at all", false, 0, 0},
};

void PrintTo(const JpxSizeCase& row, std::ostream* os) { *os << row.name; }

class JpxHeader : public testing::TestWithParam<JpxSizeCase> {};

TEST_P(JpxHeader, GivesTheSizeItDeclares) {
    const JpxSizeCase& row = GetParam();
    int64_t width = -1;
    int64_t height = -1;
    const auto* data = reinterpret_cast<const unsigned char*>(row.bytes.data());
    EXPECT_EQ(mu::JpxDeclaredSize(data, row.bytes.size(), width, height), row.declared);
    if (row.declared) {
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpxHeader, testing::ValuesIn(kJpxSizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A page that draws a huge image is no damage: drawing it, MuPDF decodes the image at the size it
// shows on the page, and redrawing it carries the image's data over undecoded.
class PageWithAHugeImage : public testing::TestWithParam<OperationCase> {};

TEST_P(PageWithAHugeImage, IsDrawnWithinBounds) {
    rawpdf::RawPdf pdf;
    const int image = pdf.AddStream("/Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8",
                                    std::string(16, '\x00'));
    pdf.AddContentPage("q 200 0 0 200 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>");
    TempFolder folder;
    const std::wstring input = folder.File(L"huge.pdf");
    pdf.Write(WideToUtf8(input));
    WriteSeal(folder);
    ExpectDoneWithinBounds(GetParam(), input, folder);
}

std::vector<OperationCase> DrawingOperations() {
    return HostileOperationsNamed({"Render", "ExportPages", "Rotate", "Crop", "SeveralPerSheet"});
}

INSTANTIATE_TEST_SUITE_P(Cases, PageWithAHugeImage, testing::ValuesIn(DrawingOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
