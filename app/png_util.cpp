#include "app/png_util.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/file_util.h"
#include "app/text_util.h"

namespace {

// Bounds that make a hostile or absurd file fail cleanly instead of exhausting memory.
constexpr png_uint_32 kMaxDimension = 30000;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr size_t kMaxPictureBytes = size_t{1} << 30;

// A decoded picture: one block of pixels and row pointers into it. Plain data, so the code
// that libpng may longjmp out of holds nothing with a destructor.
struct RawImage {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int channels;
    size_t rowBytes;
    png_bytep pixels;
    png_bytepp rows;
};

void FreeImage(RawImage* image)
{
    std::free(image->rows);
    std::free(image->pixels);
    image->rows = nullptr;
    image->pixels = nullptr;
}

// True when the pixels of image->height rows of image->rowBytes stay within kMaxPictureBytes.
bool FitsPictureBudget(const RawImage* image)
{
    return image->height != 0 && image->rowBytes != 0 && image->rowBytes <= kMaxPictureBytes / image->height;
}

// Allocates the rows for image->width/height/rowBytes; false when too large or out of memory.
bool AllocateImage(RawImage* image)
{
    if (!FitsPictureBudget(image))
        return false;
    image->pixels = static_cast<png_bytep>(std::malloc(image->rowBytes * image->height));
    image->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * image->height));
    if (!image->pixels || !image->rows) {
        FreeImage(image);
        return false;
    }
    for (png_uint_32 y = 0; y < image->height; ++y)
        image->rows[y] = image->pixels + y * image->rowBytes;
    return true;
}

// Frees the picture when the C++ caller leaves by any path.
struct ImageHolder {
    RawImage image{};
    ImageHolder() = default;
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    ~ImageHolder() { FreeImage(&image); }
};

// libpng's own handlers print to standard error; ours stay silent and leave through the jump.
void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

enum class PngResult { kOk, kOpenFailed, kStructFailed, kFailed, kTooLarge };

// Said for every picture refused by the pixel budget, whatever the operation.
constexpr const char* kTooLargeText = "图片过大，无法处理\n";

enum class ReadLayout {
    kWholeBytes,  // 8 or 16 bits a sample, RGB or RGBA: every pixel a whole number of bytes
    kRgba8,       // 8-bit RGBA
};

void SetReadTransforms(png_structp png, png_infop info, ReadLayout layout)
{
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (layout == ReadLayout::kRgba8 && bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (layout == ReadLayout::kRgba8)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Decodes the file at `path` into `image`. No C++ object with a destructor lives here: libpng
// errors longjmp back to the setjmp below.
PngResult ReadPng(const char* path, ReadLayout layout, RawImage* image)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return PngResult::kOpenFailed;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        std::fclose(file);
        return PngResult::kStructFailed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        FreeImage(image);
        return PngResult::kFailed;
    }

    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_set_chunk_cache_max(png, kMaxAncillaryChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_init_io(png, file);
    png_read_info(png, info);
    SetReadTransforms(png, info, layout);

    image->width = png_get_image_width(png, info);
    image->height = png_get_image_height(png, info);
    image->bitDepth = png_get_bit_depth(png, info);
    image->colorType = png_get_color_type(png, info);
    image->channels = png_get_channels(png, info);
    image->rowBytes = png_get_rowbytes(png, info);
    if (!FitsPictureBudget(image)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return PngResult::kTooLarge;
    }
    if (!AllocateImage(image))
        png_error(png, "picture too large");
    png_read_image(png, image->rows);

    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return PngResult::kOk;
}

// Encodes `image` into the open `file` (not interlaced, default compression and filter).
PngResult WritePngStream(FILE* file, const RawImage* image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return PngResult::kStructFailed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return PngResult::kFailed;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image->width, image->height, image->bitDepth, image->colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, image->rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return PngResult::kOk;
}

// Writes into a fresh file beside the target and renames it over the target only when the
// whole picture is written, so a failure never leaves a broken picture where callers look.
PngResult WritePngFile(const std::wstring& target, const RawImage& image)
{
    const std::string targetPath = WideToUtf8(target);
    if (targetPath.empty())
        return PngResult::kOpenFailed;
    std::string tempPath;
    const int fd = CreateTemporaryFile(AT_FDCWD, targetPath + ".", ".tmp", tempPath);
    if (fd < 0)
        return PngResult::kOpenFailed;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(tempPath.c_str());
        return PngResult::kOpenFailed;
    }
    PngResult result = WritePngStream(file, &image);
    if (std::fclose(file) != 0 && result == PngResult::kOk)
        result = PngResult::kFailed;
    if (result == PngResult::kOk && std::rename(tempPath.c_str(), targetPath.c_str()) != 0)
        result = PngResult::kFailed;
    if (result != PngResult::kOk)
        unlink(tempPath.c_str());
    return result;
}

// The one-line reasons written to standard error for a failed read or write; nullptr: none.
struct FailureTexts {
    const char* open;
    const char* structure;
    const char* coding;
};

constexpr FailureTexts kRotationReadTexts{"无法打开输入文件\n", "Error creating PNG read structure\n",
                                          "Error during PNG read\n"};
constexpr FailureTexts kRotationWriteTexts{"无法打开输出文件\n", "Error creating PNG write structure\n", nullptr};
constexpr FailureTexts kRemovalReadTexts{"无法打开输入文件\n", nullptr, nullptr};

bool Succeeded(PngResult result, const FailureTexts& texts)
{
    const char* text = nullptr;
    switch (result) {
    case PngResult::kOk:
        return true;
    case PngResult::kOpenFailed:
        text = texts.open;
        break;
    case PngResult::kStructFailed:
        text = texts.structure;
        break;
    case PngResult::kFailed:
        text = texts.coding;
        break;
    case PngResult::kTooLarge:
        text = kTooLargeText;
        break;
    }
    if (text)
        std::fputs(text, stderr);
    return false;
}

// Alpha for a pixel at colour distance d from the background: clear up to 35, opaque above
// 60, a logistic ramp between so anti-aliased ink edges stay smooth.
int AlphaForDistance(float d)
{
    if (d <= 35.0f)
        return 0;
    if (d > 60.0f)
        return 255;
    const float t = (d - 35.0f) / 25.0f;
    const float level = std::clamp(1.0f / (1.0f + std::exp(-12.0f * (t - 0.48f))), 0.0f, 1.0f);
    return static_cast<int>(255.0f * level);
}

}  // namespace

bool RotatePngFile(const std::wstring& source, const std::wstring& target, int angle)
{
    if (angle != 90 && angle != 180 && angle != 270) {
        std::fputs("仅支持 90 度、180 度和 270 度旋转\n", stderr);
        return false;
    }

    ImageHolder input;
    if (!Succeeded(ReadPng(WideToUtf8(source).c_str(), ReadLayout::kWholeBytes, &input.image), kRotationReadTexts))
        return false;

    const RawImage& in = input.image;
    const size_t bytesPerPixel = static_cast<size_t>(in.channels) * (in.bitDepth / 8);
    if (bytesPerPixel == 0 || in.rowBytes != in.width * bytesPerPixel) {
        std::fputs(kRotationReadTexts.coding, stderr);
        return false;
    }

    ImageHolder output;
    RawImage& out = output.image;
    out.width = angle == 180 ? in.width : in.height;
    out.height = angle == 180 ? in.height : in.width;
    out.bitDepth = in.bitDepth;
    out.colorType = in.colorType;
    out.channels = in.channels;
    out.rowBytes = out.width * bytesPerPixel;
    if (!AllocateImage(&out))
        return false;

    const png_uint_32 w = in.width;
    const png_uint_32 h = in.height;
    for (png_uint_32 y = 0; y < h; ++y) {
        for (png_uint_32 x = 0; x < w; ++x) {
            png_uint_32 column, row;
            if (angle == 90) {
                column = h - 1 - y;
                row = x;
            } else if (angle == 180) {
                column = w - 1 - x;
                row = h - 1 - y;
            } else {
                column = y;
                row = w - 1 - x;
            }
            std::copy_n(in.rows[y] + x * bytesPerPixel, bytesPerPixel, out.rows[row] + column * bytesPerPixel);
        }
    }

    return Succeeded(WritePngFile(target, out), kRotationWriteTexts);
}

std::optional<RgbColor> DetectBackgroundColor(uint8_t* const* rows, int width, int height)
{
    if (!rows || width <= 0 || height <= 0)
        return std::nullopt;

    // Transparent pixels carry any colour (often black): only opaque ones can show the
    // background, or a signature drawn on a transparent sheet would lose its ink.
    const auto pixel = [rows](int x, int y) { return rows[y] + static_cast<size_t>(x) * 4; };
    const auto opaque = [](const uint8_t* p) { return p[3] == 255; };
    const uint8_t* corners[4] = {pixel(0, 0), pixel(width - 1, 0), pixel(0, height - 1),
                                 pixel(width - 1, height - 1)};
    std::vector<const uint8_t*> shown;
    for (const uint8_t* corner : corners) {
        if (opaque(corner))
            shown.push_back(corner);
    }
    if (shown.empty())
        return std::nullopt;
    const int count = static_cast<int>(shown.size());
    int mean[3];
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (const uint8_t* corner : shown)
            sum += corner[c];
        mean[c] = sum / count;
    }
    int deviation = 0;
    for (const uint8_t* corner : shown) {
        for (int c = 0; c < 3; ++c)
            deviation += std::abs(corner[c] - mean[c]);
    }
    if (deviation / (3.0 * count) <= 5.0)
        return RgbColor{mean[0], mean[1], mean[2]};

    // Corners disagree: the most frequent colour of a coarse grid, six bits a channel. On a
    // tie the colour that reached the count first wins.
    std::vector<uint32_t> counts(size_t{1} << 18, 0);
    uint32_t bestKey = 0;
    uint32_t bestCount = 0;
    for (int y = 0; y < height; y += 100) {
        for (int x = 0; x < width; x += 100) {
            const uint8_t* p = pixel(x, y);
            if (!opaque(p))
                continue;
            const uint32_t key = (uint32_t{p[0]} >> 2) << 12 | (uint32_t{p[1]} >> 2) << 6 | (uint32_t{p[2]} >> 2);
            if (++counts[key] > bestCount) {
                bestCount = counts[key];
                bestKey = key;
            }
        }
    }
    if (bestCount == 0)
        return std::nullopt;
    return RgbColor{static_cast<int>((bestKey >> 12) & 0x3f) * 4, static_cast<int>((bestKey >> 6) & 0x3f) * 4,
                    static_cast<int>(bestKey & 0x3f) * 4};
}

bool RemoveImageBackground(const std::wstring& source, const std::wstring& target)
{
    ImageHolder picture;
    if (!Succeeded(ReadPng(WideToUtf8(source).c_str(), ReadLayout::kRgba8, &picture.image), kRemovalReadTexts))
        return false;

    RawImage& image = picture.image;
    if (image.bitDepth != 8 || image.channels != 4 || image.rowBytes != size_t{image.width} * 4)
        return false;
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);

    // Without an opaque background there is nothing to clear: the copy is the picture as it is.
    const std::optional<RgbColor> found = DetectBackgroundColor(image.rows, width, height);
    const RgbColor background = found.value_or(RgbColor{0, 0, 0});
    for (int y = 0; found && y < height; ++y) {
        png_bytep p = image.rows[y];
        for (int x = 0; x < width; ++x, p += 4) {
            const float d = 0.587f * static_cast<float>(std::abs(p[1] - background.green)) +
                            0.299f * static_cast<float>(std::abs(p[0] - background.red)) +
                            0.114f * static_cast<float>(std::abs(p[2] - background.blue));
            // A pixel that was already (partly) transparent stays so.
            p[3] = static_cast<png_byte>(std::min<int>(p[3], AlphaForDistance(d)));
        }
    }
    return WritePngFile(target, image) == PngResult::kOk;
}
