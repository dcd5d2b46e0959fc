/*
 * Tests for the PNG rotation, background detection and background removal functions. Most tests
 * build a TestPicture, write it into a TempFolder, pass wide paths to the function under test,
 * then read the output back untransformed and compare it byte for byte. Parameter tables drive the
 * rotation, detection, transparent-sheet and layout cases, and each table supplies the expected
 * pixels in plain whole-byte form. The failure tests capture standard error to check the reason
 * given, then count or inspect the files left in the folder.
 */
#include "app/png_util.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "app/text_util.h"
#include "png_test_io.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Narrow path used by the fixture writer, the reader and the filesystem checks; WideIn converts
// this same string for the functions under test.
std::string FileIn(const TempFolder& folder, const std::string& name)
{
    return folder.Path(name).string();
}

// Paths reach the PNG functions as wide text and leave them as UTF-8.
std::wstring WideIn(const TempFolder& folder, const std::string& name)
{
    return Utf8ToWide(FileIn(folder, name));
}

// `source` written as `name` in `folder`, its background removed into "clear.png" and read back.
void RemoveBackgroundOf(const TempFolder& folder, const std::string& name, const TestPicture& source,
                        TestPicture* clear)
{
    // These are ASSERTs inside a void helper, so a failure only returns from the helper. Callers
    // wrap it in ASSERT_NO_FATAL_FAILURE so that the test stops as well.
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, name), source));
    ASSERT_TRUE(RemoveImageBackground(WideIn(folder, name), WideIn(folder, "clear.png")));
    ASSERT_TRUE(ReadTestPicture(FileIn(folder, "clear.png"), clear));
}

size_t EntryCount(const TempFolder& folder)
{
    // Counts only the folder's top-level entries, so a leftover temporary or half-written file
    // beside the source shows up as one extra entry.
    return std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator());
}

TestPicture MakePicture(uint32_t width, uint32_t height, int bitDepth, int colorType, std::vector<uint8_t> rows)
{
    TestPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bitDepth = bitDepth;
    picture.colorType = colorType;
    picture.rows = std::move(rows);
    return picture;
}

std::vector<uint8_t> Sequence(size_t count, int start, int step)
{
    // A value past 255 would wrap modulo 256 through the cast. The fixtures stay below that:
    // Sequence(18, 7, 13) ends at 7 + 13 * 17 = 228, so every byte differs and a misplaced pixel
    // shows.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(start + step * static_cast<int>(i)));
    return bytes;
}

// --- Rotation fixtures: the source as written and the pixels the rotation must move. ---

TestPicture Rgb8()
{
    // Already whole-byte RGB, so the case uses it as its own expected form.
    return MakePicture(3, 2, 8, PNG_COLOR_TYPE_RGB, Sequence(18, 7, 13));
}

TestPicture RgbInterlaced()
{
    // Only the interlace flag differs from RgbInterlacedExpected, so the rotated output must hold
    // the same pixels in plain, non-interlaced order.
    TestPicture picture = MakePicture(5, 4, 8, PNG_COLOR_TYPE_RGB, Sequence(60, 3, 4));
    picture.interlaced = true;
    return picture;
}

TestPicture RgbInterlacedExpected()
{
    return MakePicture(5, 4, 8, PNG_COLOR_TYPE_RGB, Sequence(60, 3, 4));
}

TestPicture Rgba16()
{
    // Sixteen-bit samples are expected to come through unchanged, eight bytes a pixel.
    return MakePicture(3, 2, 16, PNG_COLOR_TYPE_RGB_ALPHA, Sequence(48, 1, 5));
}

TestPicture Grey16()
{
    return MakePicture(3, 2, 16, PNG_COLOR_TYPE_GRAY, {0x01, 0x20, 0x11, 0x21, 0x21, 0x22, 0x31, 0x23, 0x41, 0x24, 0x51, 0x25});
}

TestPicture Grey16Expected()
{
    // Each 16-bit grey sample is copied into red, green and blue with both of its bytes. The first
    // sample 0x01 0x20 becomes 0x01 0x20 0x01 0x20 0x01 0x20, so grey is expected back as 16-bit
    // RGB.
    std::vector<uint8_t> rows;
    const TestPicture source = Grey16();
    for (size_t i = 0; i < source.rows.size(); i += 2) {
        for (int c = 0; c < 3; ++c)
            rows.insert(rows.end(), {source.rows[i], source.rows[i + 1]});
    }
    return MakePicture(3, 2, 16, PNG_COLOR_TYPE_RGB, rows);
}

// Six RGB entries, with entry n starting at byte n * 3; entry 5, for example, is 160, 170, 180.
const std::vector<uint8_t> kSixColours = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};

TestPicture Palette8()
{
    TestPicture picture = MakePicture(3, 2, 8, PNG_COLOR_TYPE_PALETTE, {5, 4, 3, 2, 1, 0});
    picture.palette = kSixColours;
    return picture;
}

TestPicture Palette8Expected()
{
    // Each index is looked up in kSixColours, so the first pixel, index 5, becomes 160, 170, 180,
    // and the picture is expected as 8-bit RGB.
    std::vector<uint8_t> rows;
    for (int index : {5, 4, 3, 2, 1, 0})
        rows.insert(rows.end(), kSixColours.begin() + index * 3, kSixColours.begin() + index * 3 + 3);
    return MakePicture(3, 2, 8, PNG_COLOR_TYPE_RGB, rows);
}

// Two bits a pixel, rows 0 1 2 / 3 2 1, the first two entries partly transparent.
TestPicture Palette2Alpha()
{
    // 0x18 is 00 01 10 00, which gives indices 0, 1, 2 and two padding bits; 0xE4 is 11 10 01 00,
    // which gives 3, 2, 1. The palette takes the first four colours.
    TestPicture picture = MakePicture(3, 2, 2, PNG_COLOR_TYPE_PALETTE, {0x18, 0xE4});
    picture.palette.assign(kSixColours.begin(), kSixColours.begin() + 12);
    picture.paletteAlpha = {0, 128};
    return picture;
}

TestPicture Palette2AlphaExpected()
{
    // Palette entries past the tRNS list are fully opaque, hence 255 for indices 2 and 3. Each
    // colour is followed by its alpha, giving 8-bit RGBA.
    const uint8_t alpha[] = {0, 128, 255, 255};
    std::vector<uint8_t> rows;
    for (int index : {0, 1, 2, 3, 2, 1}) {
        rows.insert(rows.end(), kSixColours.begin() + index * 3, kSixColours.begin() + index * 3 + 3);
        rows.push_back(alpha[index]);
    }
    return MakePicture(3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, rows);
}

// One bit a pixel, rows 1 0 1 / 0 1 1.
TestPicture Grey1()
{
    // 0xA0 is 1010 0000 and 0x60 is 0110 0000; only the top three bits of each row byte are
    // pixels.
    return MakePicture(3, 2, 1, PNG_COLOR_TYPE_GRAY, {0xA0, 0x60});
}

TestPicture Grey1Expected()
{
    std::vector<uint8_t> rows;
    // A set bit becomes white (255 in all three channels) and a clear bit becomes black, so
    // one-bit grey is expected as 8-bit RGB.
    for (int bit : {1, 0, 1, 0, 1, 1})
        rows.insert(rows.end(), 3, static_cast<uint8_t>(bit ? 255 : 0));
    return MakePicture(3, 2, 8, PNG_COLOR_TYPE_RGB, rows);
}

struct RotationCase {
    const char* name;
    TestPicture (*source)();
    TestPicture (*expected)();  // the source's pixels as whole bytes
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const RotationCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each name becomes a test name suffix, so names must be unique and use only letters, digits or
// underscores.
const RotationCase kRotationCases[] = {
    {"Rgb8", Rgb8, Rgb8},
    {"Rgba16KeepsSamples", Rgba16, Rgba16},
    {"Grey16KeepsSamples", Grey16, Grey16Expected},
    {"InterlacedRgb", RgbInterlaced, RgbInterlacedExpected},
    {"Palette8", Palette8, Palette8Expected},
    {"Palette2WithAlpha", Palette2Alpha, Palette2AlphaExpected},
    {"Grey1", Grey1, Grey1Expected},
};

class RotationCases : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationCases, EveryPixelLandsWhereTheTurnPutsIt)
{
    TempFolder folder;
    // A non-ASCII file name checks that the path survives the conversion to wide text and back.
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "页面.png"), GetParam().source()));
    const TestPicture expected = GetParam().expected();
    const uint32_t w = expected.width, h = expected.height;

    // The source is written once; each angle reads it again and overwrites turned.png.
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        ASSERT_TRUE(RotatePngFile(WideIn(folder, "页面.png"), WideIn(folder, "turned.png"), angle));
        TestPicture turned;
        ASSERT_TRUE(ReadTestPicture(FileIn(folder, "turned.png"), &turned));
        // A quarter turn swaps width and height; a half turn keeps them.
        EXPECT_EQ(turned.width, angle == 180 ? w : h);
        EXPECT_EQ(turned.height, angle == 180 ? h : w);
        EXPECT_EQ(turned.bitDepth, expected.bitDepth);
        EXPECT_EQ(turned.colorType, expected.colorType);
        // The output is never interlaced, even when the source was.
        EXPECT_FALSE(turned.interlaced);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // Source pixel (x, y) lands at (h-1-y, x) for 90, at (w-1-x, h-1-y) for 180 and at
                // (y, w-1-x) for 270. For Rgb8 (w 3, h 2) at 90 degrees, pixel (2, 1) goes to
                // column 0, row 2 of the 2 x 3 result.
                const uint32_t column = angle == 90 ? h - 1 - y : angle == 180 ? w - 1 - x : y;
                const uint32_t row = angle == 90 ? x : angle == 180 ? h - 1 - y : w - 1 - x;
                EXPECT_EQ(0, std::memcmp(turned.Pixel(column, row), expected.Pixel(x, y), expected.PixelBytes()))
                    << "source pixel " << x << "," << y;
            }
        }
        if (angle == 90) {
            // A quarter turn clockwise puts the top-left pixel at the top right.
            EXPECT_EQ(0, std::memcmp(turned.Pixel(h - 1, 0), expected.Pixel(0, 0), expected.PixelBytes()));
        }
    }
}

TEST_P(RotationCases, FourQuarterTurnsGiveTheSourceBack)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "a.png"), GetParam().source()));
    // Alternates between b.png and c.png so that each call reads one file and writes another;
    // after the fourth turn the result is in c.png.
    ASSERT_TRUE(RotatePngFile(WideIn(folder, "a.png"), WideIn(folder, "b.png"), 90));
    ASSERT_TRUE(RotatePngFile(WideIn(folder, "b.png"), WideIn(folder, "c.png"), 90));
    ASSERT_TRUE(RotatePngFile(WideIn(folder, "c.png"), WideIn(folder, "b.png"), 90));
    ASSERT_TRUE(RotatePngFile(WideIn(folder, "b.png"), WideIn(folder, "c.png"), 90));
    TestPicture back;
    ASSERT_TRUE(ReadTestPicture(FileIn(folder, "c.png"), &back));
    // Compared with the expected form, not the source, because low bit depths, palettes and grey
    // come back expanded after the first turn.
    const TestPicture expected = GetParam().expected();
    EXPECT_EQ(back.width, expected.width);
    EXPECT_EQ(back.height, expected.height);
    EXPECT_EQ(back.bitDepth, expected.bitDepth);
    EXPECT_EQ(back.rows, expected.rows);
}

// The lambda makes each case's name the test name suffix.
INSTANTIATE_TEST_SUITE_P(Pictures, RotationCases, ::testing::ValuesIn(kRotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

class UnsupportedAngles : public ::testing::TestWithParam<int> {};

TEST_P(UnsupportedAngles, WriteNothingAndSayWhy)
{
    TempFolder folder;
    // Rgb8 is a valid source, so the angle is the only reason left to fail.
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "页面.png"), Rgb8()));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "页面.png"), WideIn(folder, "turned.png"), GetParam()));
    // Standard error must carry the message that names the supported angles, and no output may
    // appear.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("仅支持 90 度、180 度和 270 度旋转"), std::string::npos);
    EXPECT_FALSE(fs::exists(FileIn(folder, "turned.png")));
}

// Covers an angle that is not a right angle, zero, a full turn, a negative quarter turn and one
// degree past a quarter turn; each must be refused.
INSTANTIATE_TEST_SUITE_P(Angles, UnsupportedAngles, ::testing::Values(45, 0, 360, -90, 91),
                         [](const auto& info) {
                             // gtest names allow no '-', so negative angles get a Minus prefix,
                             // giving Minus90.
                             return info.param < 0 ? "Minus" + std::to_string(-info.param)
                                                   : "Angle" + std::to_string(info.param);
                         });

TEST(RotatePngFile, MissingSourceSaysSo)
{
    TempFolder folder;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "missing.png"), WideIn(folder, "turned.png"), 90));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("无法打开输入文件"), std::string::npos);
    // The folder stays empty, so a failed open must not create the target either.
    EXPECT_EQ(EntryCount(folder), 0u);
}

TEST(RotatePngFile, NotAPngFailsAndKeepsTheExistingTarget)
{
    TempFolder folder;
    folder.Write("页面.png", "this is not a picture");
    // The stale target is written first so the test can see it survive the failed read.
    folder.Write("turned.png", "earlier copy");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "页面.png"), WideIn(folder, "turned.png"), 180));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error during PNG read"), std::string::npos);
    EXPECT_EQ(TempFolder::Read(folder.Path("turned.png")), "earlier copy");
}

TEST(RotatePngFile, TruncatedPictureFailsWithoutLeavingFiles)
{
    TempFolder folder;
    TestPicture picture = MakePicture(64, 64, 8, PNG_COLOR_TYPE_RGB, {});
    // Varied bytes keep the compressed rows long; the file is then cut to half its length.
    for (size_t i = 0; i < 64 * 64 * 3; ++i)
        picture.rows.push_back(static_cast<uint8_t>((i * 2654435761u) >> 13));
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "页面.png"), picture));
    const std::string whole = TempFolder::Read(folder.Path("页面.png"));
    // The source is overwritten with its first half, a file that starts like the PNG but ends
    // early.
    folder.Write("页面.png", whole.substr(0, whole.size() / 2));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "页面.png"), WideIn(folder, "turned.png"), 90));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(EntryCount(folder), 1u);  // the source only: no target, no half-written file
}

TEST(RotatePngFile, UnwritableTargetSaysSo)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "页面.png"), Rgb8()));
    ::testing::internal::CaptureStderr();
    // The subfolder does not exist, so the output file cannot be opened.
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "页面.png"), WideIn(folder, "missing/turned.png"), 90));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("无法打开输出文件"), std::string::npos);
}

TEST(RotatePngFile, TurnsInPlace)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "page.png"), Rgb8()));
    // Source and target are the same path.
    ASSERT_TRUE(RotatePngFile(WideIn(folder, "page.png"), WideIn(folder, "page.png"), 180));
    TestPicture turned;
    ASSERT_TRUE(ReadTestPicture(FileIn(folder, "page.png"), &turned));
    // After a half turn of the 3 x 2 picture, the new top-left pixel is the old bottom-right one,
    // (2, 1).
    EXPECT_EQ(0, std::memcmp(turned.Pixel(0, 0), Rgb8().Pixel(2, 1), 3));
    // A single entry means the in-place turn left no side file behind.
    EXPECT_EQ(EntryCount(folder), 1u);
}

// A picture wider than the size limit is refused before its pixels are decoded.
TEST(PngLimits, OversizedPictureFailsCleanly)
{
    TempFolder folder;
    // 40000 pixels of 3 bytes each fill the 120000 bytes of the single row.
    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "wide.png"), MakePicture(40000, 1, 8, PNG_COLOR_TYPE_RGB,
                                                                      std::vector<uint8_t>(120000, 200))));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "wide.png"), WideIn(folder, "turned.png"), 90));
    EXPECT_FALSE(RemoveImageBackground(WideIn(folder, "wide.png"), WideIn(folder, "clear.png")));
    ::testing::internal::GetCapturedStderr();
    // Neither function may leave an output file after refusing.
    EXPECT_FALSE(fs::exists(FileIn(folder, "turned.png")));
    EXPECT_FALSE(fs::exists(FileIn(folder, "clear.png")));
}

// A PNG that only declares its size: header, one token data chunk, end. Enough for libpng to
// read the header and ask for the pixels' memory.
std::string DeclaredOnlyPng(uint32_t width, uint32_t height)
{
    // Builds one chunk: the data length as four big-endian bytes, then the type and data, then the
    // CRC-32 of type plus data, also big-endian.
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        for (const uint32_t value : {static_cast<uint32_t>(data.size())})
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<char>(value >> shift));
        const std::string body = type + data;
        out += body;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(crc >> shift));
        return out;
    };
    std::string header;
    for (const uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>(value >> shift));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, not interlaced
    // The eight-byte PNG signature comes before the chunks.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", std::string("\x78\x9c\x03\x00", 4)) + chunk("IEND", "");
}

// 20000 x 20000 is inside the size limit, but its pixels would take more than 1 GB: refused
// before any memory is asked for, with the reason on standard error.
TEST(PngLimits, PictureOverThePixelBudgetIsRefusedWithItsReason)
{
    TempFolder folder;
    {
        // The temporary stream is flushed and closed at the end of this statement, before anything
        // reads the file. As 8-bit RGB, the declared pixels need 20000 * 20000 * 3 = 1,200,000,000
        // bytes.
        std::ofstream(FileIn(folder, "huge.png"), std::ios::binary) << DeclaredOnlyPng(20000, 20000);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RotatePngFile(WideIn(folder, "huge.png"), WideIn(folder, "turned.png"), 90));
    // Standard error is captured separately for each call, so each function must give the reason
    // on its own.
    const std::string rotation = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RemoveImageBackground(WideIn(folder, "huge.png"), WideIn(folder, "clear.png")));
    const std::string removal = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(rotation.find("图片过大，无法处理"), std::string::npos) << rotation;
    EXPECT_NE(removal.find("图片过大，无法处理"), std::string::npos) << removal;
    // Only huge.png remains, so neither function wrote an output.
    EXPECT_EQ(EntryCount(folder), 1u);
}

// --- Background detection and removal ---

struct CornerPixel {
    // A pixel at (x, y) whose RGBA replaces the fill.
    int x, y;
    uint8_t rgba[4];
};

// A table case: the fill for the whole picture, the pixels set over it, and the colour the
// detector must return, or none.
struct DetectCase {
    const char* name;
    int width, height;
    uint8_t fill[4];
    std::vector<CornerPixel> pixels;  // set over the fill
    std::optional<RgbColor> expected;
};

void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the first case the corners are 250, 255, 246 and 250 in red, and the per-channel mean is
// truncated: red 1001 / 4 = 250, green 1005 / 4 = 251, blue 1009 / 4 = 252, while the black pixel
// at (150, 150) leaves the result alone. Reduction to a six-bit bucket drops the low two bits, so
// 10, 20, 30 becomes 8, 20, 28. Corners at alpha 254 and 1 do not vote, so only the two 250
// corners decide in the 3 x 3 case.
const DetectCase kDetectCases[] = {
    {"UniformCornersGiveTheirMean", 300, 300, {250, 250, 250, 255},
     {{299, 0, {255, 255, 255, 255}}, {0, 299, {246, 250, 254, 255}}, {150, 150, {0, 0, 0, 255}}},
     RgbColor{250, 251, 252}},
    // The corners' mean would be grey; the sampled grid is the photo's own colour, reduced to
    // the lower end of its six-bit bucket.
    {"DifferingCornersTakeTheMostFrequentSample", 250, 250, {41, 81, 121, 255},
     {{0, 0, {255, 0, 0, 255}}, {249, 0, {0, 255, 0, 255}}, {0, 249, {0, 0, 255, 255}}},
     RgbColor{40, 80, 120}},
    {"SmallPictureSamplesOnlyItsTopLeftPixel", 50, 40, {200, 200, 200, 255},
     {{0, 0, {10, 20, 30, 255}}, {49, 39, {0, 0, 0, 255}}}, RgbColor{8, 20, 28}},
    {"OnePixel", 1, 1, {90, 91, 92, 255}, {}, RgbColor{90, 91, 92}},
    // Transparent pixels store black; a sheet of them has no background left to find.
    {"TransparentSheetHasNoBackground", 250, 250, {0, 0, 0, 0},
     {{100, 100, {0, 0, 0, 255}}, {200, 100, {0, 0, 0, 255}}, {100, 200, {20, 20, 60, 255}}}, std::nullopt},
    // Transparent corners and grid pixels never vote: the one opaque corner is the background.
    {"OnlyOpaqueCornersCount", 250, 250, {0, 0, 0, 0},
     {{249, 249, {255, 255, 255, 255}}, {100, 100, {0, 0, 0, 255}}}, RgbColor{255, 255, 255}},
    {"HalfTransparentCornersDoNotCount", 3, 3, {250, 250, 250, 255},
     {{0, 0, {0, 0, 0, 254}}, {2, 2, {0, 0, 0, 1}}}, RgbColor{250, 250, 250}},
    // Opaque corners that differ, and a grid of transparent pixels: nothing to go by.
    {"NoOpaqueSampleHasNoBackground", 250, 250, {0, 0, 0, 0},
     {{249, 0, {255, 255, 255, 255}}, {0, 249, {0, 0, 255, 255}}}, std::nullopt},
};

class DetectCases : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectCases, FindsTheBackground)
{
    const DetectCase& c = GetParam();
    std::vector<uint8_t> pixels;
    for (int i = 0; i < c.width * c.height; ++i)
        pixels.insert(pixels.end(), c.fill, c.fill + 4);
    // Pixel (x, y) starts at byte (y * width + x) * 4 of the RGBA buffer.
    for (const CornerPixel& p : c.pixels)
        std::copy(p.rgba, p.rgba + 4, pixels.begin() + (static_cast<size_t>(p.y) * c.width + p.x) * 4);
    // The detector takes row pointers, so each one points into the single buffer.
    std::vector<uint8_t*> rows;
    for (int y = 0; y < c.height; ++y)
        rows.push_back(pixels.data() + static_cast<size_t>(y) * c.width * 4);

    const std::optional<RgbColor> color = DetectBackgroundColor(rows.data(), c.width, c.height);
    // Presence must match before the channels are compared.
    ASSERT_EQ(color.has_value(), c.expected.has_value());
    if (!c.expected)
        return;
    EXPECT_EQ(color->red, c.expected->red);
    EXPECT_EQ(color->green, c.expected->green);
    EXPECT_EQ(color->blue, c.expected->blue);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DetectCases, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct InkCase {
    const char* name;
    uint8_t red, green, blue;
    int alpha;
};

// Pixels on a white background; the distance d of each is in its name.
const InkCase kInkCases[] = {
    {"Background", 255, 255, 255, 0},   {"D20", 235, 235, 235, 0},     {"D35", 220, 220, 220, 0},
    {"D36", 219, 219, 219, 1},          {"D40", 215, 215, 215, 8},     {"D45", 210, 210, 210, 70},
    {"D47", 208, 208, 208, 127},        {"D50", 205, 205, 205, 206},   {"D55", 200, 200, 200, 249},
    {"D60", 57, 255, 248, 254},  // 0.299 * 198 + 0.114 * 7 is exactly 60
    {"D61", 194, 194, 194, 255},        {"Ink", 20, 20, 60, 255},
};

// Alpha stays 0 up to distance 35 and is 255 from 61 on; in between it rises with the distance, so
// D47 gives 127. For the grey pixels the distance is 255 minus the sample, so D36 is 219. Red,
// green and blue come out unchanged; only alpha is set.
TEST(RemoveImageBackground, SignatureInkOpaqueBackgroundClearEdgesOnTheRamp)
{
    TempFolder folder;
    // Twelve cases plus one white column on each side gives a width of 14.
    const int width = static_cast<int>(std::size(kInkCases)) + 2;
    TestPicture signature = MakePicture(width, 3, 8, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(width * 3 * 3, 255));
    for (size_t i = 0; i < std::size(kInkCases); ++i) {
        // Row 1 starts RowBytes() into the buffer, and case i sits at x = i + 1.
        uint8_t* pixel = signature.rows.data() + signature.RowBytes() + (i + 1) * 3;
        pixel[0] = kInkCases[i].red;
        pixel[1] = kInkCases[i].green;
        pixel[2] = kInkCases[i].blue;
    }
    TestPicture clear;
    ASSERT_NO_FATAL_FAILURE(RemoveBackgroundOf(folder, "签名.png", signature, &clear));
    ASSERT_EQ(clear.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_EQ(clear.bitDepth, 8);
    ASSERT_EQ(clear.width, static_cast<uint32_t>(width));
    ASSERT_EQ(clear.height, 3u);
    for (size_t i = 0; i < std::size(kInkCases); ++i) {
        SCOPED_TRACE(kInkCases[i].name);
        const uint8_t* pixel = clear.Pixel(static_cast<uint32_t>(i + 1), 1);
        EXPECT_EQ(pixel[0], kInkCases[i].red);
        EXPECT_EQ(pixel[1], kInkCases[i].green);
        EXPECT_EQ(pixel[2], kInkCases[i].blue);
        EXPECT_EQ(pixel[3], kInkCases[i].alpha);
    }
    // The all-white top and bottom rows are background, so they must be fully clear.
    for (uint32_t x = 0; x < clear.width; ++x) {
        EXPECT_EQ(clear.Pixel(x, 0)[3], 0) << x;
        EXPECT_EQ(clear.Pixel(x, 2)[3], 0) << x;
    }
}

TEST(RemoveImageBackground, ExistingTransparencyIsKept)
{
    TempFolder folder;
    TestPicture picture = MakePicture(4, 3, 8, PNG_COLOR_TYPE_RGB_ALPHA, {});
    for (int i = 0; i < 12; ++i)
        picture.rows.insert(picture.rows.end(), {255, 255, 255, 255});
    const uint8_t inks[][4] = {{0, 0, 0, 100}, {0, 0, 0, 0}, {255, 255, 255, 50}};
    // Row 1 starts at byte 16 (four pixels of four bytes), and x 1 to 3 take the three inks.
    for (int i = 0; i < 3; ++i)
        std::copy(inks[i], inks[i] + 4, picture.rows.data() + 16 + (i + 1) * 4);  // row 1, x 1..3
    TestPicture clear;
    ASSERT_NO_FATAL_FAILURE(RemoveBackgroundOf(folder, "签名.png", picture, &clear));
    // Black at alpha 100 keeps 100, alpha 0 stays 0, and white at alpha 50 matches the white
    // background, so it ends fully clear.
    EXPECT_EQ(clear.Pixel(1, 1)[3], 100);
    EXPECT_EQ(clear.Pixel(2, 1)[3], 0);
    EXPECT_EQ(clear.Pixel(3, 1)[3], 0);
}

TEST(RemoveImageBackground, DifferingCornersUseTheSampledBackground)
{
    TempFolder folder;
    TestPicture photo = MakePicture(250, 250, 8, PNG_COLOR_TYPE_RGB, {});
    for (int i = 0; i < 250 * 250; ++i)
        photo.rows.insert(photo.rows.end(), {41, 81, 121});
    const auto set = [&photo](uint32_t x, uint32_t y, std::initializer_list<uint8_t> rgb) {
        std::copy(rgb.begin(), rgb.end(), photo.rows.data() + y * photo.RowBytes() + x * 3);
    };
    set(0, 0, {255, 0, 0});
    set(249, 0, {0, 255, 0});
    set(0, 249, {0, 0, 255});
    set(249, 249, {255, 255, 255});
    set(150, 150, {0, 0, 0});
    TestPicture clear;
    ASSERT_NO_FATAL_FAILURE(RemoveBackgroundOf(folder, "photo.png", photo, &clear));
    EXPECT_EQ(clear.Pixel(100, 100)[3], 0);  // the corners' mean would leave it nearly opaque
    // The black centre and the green corner are far from the sampled background and stay opaque.
    EXPECT_EQ(clear.Pixel(150, 150)[3], 255);
    EXPECT_EQ(clear.Pixel(249, 0)[3], 255);
}

// Signatures saved on a transparent sheet, as drawing programs and scanners' "remove background"
// write them: the strokes keep their alpha (anti-aliased edges included), nothing turns opaque.
struct SheetCase {
    const char* name;
    TestPicture (*source)();
    // Expected RGBA of every pixel, in rows.
    std::vector<uint8_t> expected;
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

// 4 x 2: a black stroke (opaque, then its half-covered edge) on the sheet colour `clear`.
std::vector<uint8_t> StrokeOn(std::initializer_list<uint8_t> clear)
{
    // Pixel i of the 4 x 2 picture is at row i / 4, column i % 4. Pixels 1 and 5 (column 1 of both
    // rows) are opaque black, and pixel 2 is black at alpha 128.
    std::vector<uint8_t> rows;
    for (int i = 0; i < 8; ++i) {
        if (i == 1 || i == 5)
            rows.insert(rows.end(), {0, 0, 0, 255});
        else if (i == 2)
            rows.insert(rows.end(), {0, 0, 0, 128});
        else
            rows.insert(rows.end(), clear);
    }
    return rows;
}

TestPicture StrokeOnTransparentBlack()
{
    return MakePicture(4, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, StrokeOn({0, 0, 0, 0}));
}

TestPicture StrokeOnTransparentWhite()
{
    return MakePicture(4, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, StrokeOn({255, 255, 255, 0}));
}

TestPicture GreyStrokeOnTransparentBlack()
{
    // Grey-alpha pairs (0,0), (0,255), (0,128), (0,0) / (0,0), (0,255), (0,0), (0,0): the same
    // stroke StrokeOn({0, 0, 0, 0}) gives once grey is spread to RGB.
    return MakePicture(4, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {0, 0, 0, 255, 0, 128, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0});
}

TestPicture PaletteStrokeWithTransparentIndex()
{
    // All three palette entries are black; only their tRNS alpha values 0, 255 and 128 tell the
    // sheet, stroke and edge apart.
    TestPicture picture = MakePicture(4, 2, 8, PNG_COLOR_TYPE_PALETTE, {0, 1, 2, 0, 0, 1, 0, 0});
    picture.palette = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    picture.paletteAlpha = {0, 255, 128};
    return picture;
}

// A transparent sheet with white patches and a line of ink: the corners disagree, and most
// samples of the 100-pixel grid are transparent black. The white is the background.
bool IsWhitePatch(uint32_t x, uint32_t y)
{
    // Two patches sit on the corners (200, 0) and (200, 200), and the third at (100, 100); corner
    // (0, 0) is transparent and corner (0, 200) is ink.
    return (x == 200 && y == 0) || (x == 200 && y == 200) || (x == 100 && y == 100);
}

bool IsInk(uint32_t x, uint32_t y)
{
    return (x == 0 && y == 200) || (y == 150 && x >= 20 && x <= 180);
}

TestPicture InkAndWhitePatchesOnATransparentSheet()
{
    std::vector<uint8_t> rows;
    // 201 pixels a side make 200 the last row and column, so the patches and the ink land on
    // corners.
    for (uint32_t y = 0; y < 201; ++y) {
        for (uint32_t x = 0; x < 201; ++x) {
            if (IsWhitePatch(x, y))
                rows.insert(rows.end(), {255, 255, 255, 255});
            else if (IsInk(x, y))
                rows.insert(rows.end(), {10, 10, 10, 255});
            else
                rows.insert(rows.end(), {0, 0, 0, 0});
        }
    }
    return MakePicture(201, 201, 8, PNG_COLOR_TYPE_RGB_ALPHA, rows);
}

// Every case expects its stroke's alpha kept and the sheet left clear, with the sheet colour it
// stored.
const SheetCase kSheetCases[] = {
    {"RgbaOnTransparentBlack", StrokeOnTransparentBlack, StrokeOn({0, 0, 0, 0})},
    {"RgbaOnTransparentWhite", StrokeOnTransparentWhite, StrokeOn({255, 255, 255, 0})},
    {"GreyAlphaOnTransparentBlack", GreyStrokeOnTransparentBlack, StrokeOn({0, 0, 0, 0})},
    {"PaletteWithTransparentIndex", PaletteStrokeWithTransparentIndex, StrokeOn({0, 0, 0, 0})},
};

class TransparentSheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(TransparentSheets, KeepEveryStrokesAlpha)
{
    TempFolder folder;
    TestPicture clear;
    ASSERT_NO_FATAL_FAILURE(RemoveBackgroundOf(folder, "签名.png", GetParam().source(), &clear));
    ASSERT_EQ(clear.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_EQ(clear.bitDepth, 8);
    EXPECT_EQ(clear.rows, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Signatures, TransparentSheets, ::testing::ValuesIn(kSheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveImageBackground, OnlyOpaquePixelsCanBeTheBackground)
{
    TempFolder folder;
    TestPicture clear;
    ASSERT_NO_FATAL_FAILURE(RemoveBackgroundOf(folder, "签名.png", InkAndWhitePatchesOnATransparentSheet(), &clear));
    for (uint32_t y = 0; y < 201; ++y) {
        for (uint32_t x = 0; x < 201; ++x) {
            // Afterwards only ink is opaque: the white patches are cleared as background and the
            // transparent sheet stays clear.
            const int expected = IsInk(x, y) ? 255 : 0;
            ASSERT_EQ(clear.Pixel(x, y)[3], expected) << x << "," << y;
        }
    }
}

// 3 x 3 pictures with a white frame and one dark centre pixel, in other layouts.
struct LayoutCase {
    const char* name;
    TestPicture (*source)();
    uint8_t centre[4];  // expected RGBA of the centre
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

TestPicture FramedGrey8()
{
    return MakePicture(3, 3, 8, PNG_COLOR_TYPE_GRAY, {255, 255, 255, 255, 30, 255, 255, 255, 255});
}

TestPicture FramedGrey1()
{
    // The top three bits read 111, 101, 111, so only the centre bit is 0, which is black.
    return MakePicture(3, 3, 1, PNG_COLOR_TYPE_GRAY, {0xE0, 0xA0, 0xE0});
}

TestPicture FramedGreyAlpha()
{
    std::vector<uint8_t> rows;
    // The frame is grey 255 at alpha 255; the centre (i is 4) is grey 30 at alpha 90.
    for (int i = 0; i < 9; ++i)
        rows.insert(rows.end(), {static_cast<uint8_t>(i == 4 ? 30 : 255), static_cast<uint8_t>(i == 4 ? 90 : 255)});
    return MakePicture(3, 3, 8, PNG_COLOR_TYPE_GRAY_ALPHA, rows);
}

TestPicture FramedPalette()
{
    // Entry 0 is opaque white for the frame, and entry 1 is 120, 10, 10 at alpha 60 for the
    // centre.
    TestPicture picture = MakePicture(3, 3, 8, PNG_COLOR_TYPE_PALETTE, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    picture.palette = {255, 255, 255, 120, 10, 10};
    picture.paletteAlpha = {255, 60};
    return picture;
}

TestPicture FramedRgb16()
{
    std::vector<uint8_t> rows;
    for (int i = 0; i < 9; ++i) {
        // The centre's samples are 0x1234, 0x5678 and 0x9ABC, big-endian.
        if (i == 4)
            rows.insert(rows.end(), {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
        else
            rows.insert(rows.end(), 6, 0xFF);
    }
    return MakePicture(3, 3, 16, PNG_COLOR_TYPE_RGB, rows);
}

// Sixteen-bit samples keep their high byte, so 0x1234 becomes 0x12. Grey spreads to all three
// channels, and grey or palette alpha carries through.
const LayoutCase kLayoutCases[] = {
    {"Grey8", FramedGrey8, {30, 30, 30, 255}},
    {"Grey1", FramedGrey1, {0, 0, 0, 255}},
    {"GreyAlpha", FramedGreyAlpha, {30, 30, 30, 90}},
    {"PaletteWithAlpha", FramedPalette, {120, 10, 10, 60}},
    {"Rgb16", FramedRgb16, {0x12, 0x56, 0x9A, 255}},
};

class BackgroundLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BackgroundLayouts, ComeOutAsEightBitRgba)
{
    TempFolder folder;
    TestPicture out;
    ASSERT_NO_FATAL_FAILURE(RemoveBackgroundOf(folder, "in.png", GetParam().source(), &out));
    EXPECT_EQ(out.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(out.bitDepth, 8);
    ASSERT_EQ(out.width, 3u);
    ASSERT_EQ(out.height, 3u);
    EXPECT_EQ(0, std::memcmp(out.Pixel(1, 1), GetParam().centre, 4));
    const uint8_t clearWhite[4] = {255, 255, 255, 0};
    // The white frame comes out as white with alpha 0, its colour kept.
    EXPECT_EQ(0, std::memcmp(out.Pixel(0, 0), clearWhite, 4));
    EXPECT_EQ(0, std::memcmp(out.Pixel(2, 2), clearWhite, 4));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BackgroundLayouts, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveImageBackground, FailuresWriteNothing)
{
    TempFolder folder;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RemoveImageBackground(WideIn(folder, "missing.png"), WideIn(folder, "out.png")));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("无法打开输入文件"), std::string::npos);

    // A valid signature followed by junk.
    folder.Write("bad.png", "\x89PNG\r\n\x1a\n garbage");
    EXPECT_FALSE(RemoveImageBackground(WideIn(folder, "bad.png"), WideIn(folder, "out.png")));
    // The corrupt source must create no output.
    EXPECT_FALSE(fs::exists(FileIn(folder, "out.png")));

    ASSERT_TRUE(WriteTestPicture(FileIn(folder, "good.png"), FramedGrey8()));
    // A good source with an unwritable target must still fail.
    EXPECT_FALSE(RemoveImageBackground(WideIn(folder, "good.png"), WideIn(folder, "missing/out.png")));
}

}  // namespace
