/*
 * Writes and reads TestPicture values as PNG files through libpng for tests. WriteTestPicture
 * checks sizes and passes a plain header, a palette and row pointers to WriteRaw. ReadTestPicture
 * lets ReadRaw fill a header and malloc'd buffers, copies them into the picture and frees them.
 * libpng errors go to OnError, which jumps back to the setjmp in WriteRaw or ReadRaw so that they
 * return false.
 */
#include "png_test_io.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Plain data handed to the functions that hold a setjmp.
struct RawHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int interlace;
    size_t rowBytes;
};

struct RawPalette {
    const png_color* colors;
    int colorCount;
    const png_byte* alpha;
    int alphaCount;
};

// Does not return: it jumps back to the active setjmp, and the message is dropped.
void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool WriteRaw(FILE* file, const RawHeader* header, png_bytepp rows, const RawPalette* palette)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One of the two creations failed. Null is passed when png itself is missing, so only a struct
    // that was made gets freed.
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return false;
    }
    // setjmp returns nonzero when OnError jumps back, and both structs are then freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, header->width, header->height, header->bitDepth, header->colorType,
                 header->interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette->colorCount > 0)
        png_set_PLTE(png, info, palette->colors, palette->colorCount);
    if (palette->alphaCount > 0)
        png_set_tRNS(png, info, palette->alpha, palette->alphaCount, nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct RawBuffers {
    png_bytep pixels;
    png_bytepp rows;
};

// Fills `header` and mallocs the buffers (freed by the caller, also on failure).
bool ReadRaw(FILE* file, RawHeader* header, RawBuffers* buffers)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // libpng merges the Adam7 passes so that png_read_image gives whole rows, and
    // png_read_update_info makes rowbytes match that output.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    // This still reports the file's interlace method, so interlaced is set even though rows come
    // back whole.
    header->interlace = png_get_interlace_type(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    buffers->pixels = static_cast<png_bytep>(std::malloc(header->rowBytes * header->height + 1));
    buffers->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * header->height + 1));
    // Jumps to the setjmp, so ReadRaw returns false and the caller frees whatever was allocated.
    if (!buffers->pixels || !buffers->rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < header->height; ++y)
        buffers->rows[y] = buffers->pixels + y * header->rowBytes;
    png_read_image(png, buffers->rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

size_t TestPicture::RowBytes() const
{
    // Channels by PNG color type are gray 1, RGB 3, palette 1, gray with alpha 2 and RGBA 4. Bits
    // round up to whole bytes, so width 10 at 1-bit gray gives (10+7)/8 = 2.
    static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    return (static_cast<size_t>(width) * kChannels[colorType] * bitDepth + 7) / 8;
}

size_t TestPicture::PixelBytes() const
{
    // For example, 16-bit RGBA at width 3 gives 24 row bytes, which is 8 per pixel.
    return RowBytes() / width;
}

const uint8_t* TestPicture::Pixel(uint32_t x, uint32_t y) const
{
    return rows.data() + y * RowBytes() + x * PixelBytes();
}

bool WriteTestPicture(const std::string& path, const TestPicture& picture)
{
    // Rows must be exactly RowBytes × height bytes, and the palette must be whole RGB triples.
    if (picture.rows.size() != picture.RowBytes() * picture.height || picture.palette.size() % 3 != 0)
        return false;
    const RawHeader header{picture.width, picture.height, picture.bitDepth, picture.colorType,
                           picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, picture.RowBytes()};
    const RawPalette palette{reinterpret_cast<const png_color*>(picture.palette.data()),
                             static_cast<int>(picture.palette.size() / 3), picture.paletteAlpha.data(),
                             static_cast<int>(picture.paletteAlpha.size())};
    std::vector<png_bytep> rows;
    // png_write_image takes non-const row pointers, so they point into a copy of the picture's
    // bytes.
    std::vector<uint8_t> data = picture.rows;
    for (uint32_t y = 0; y < picture.height; ++y)
        rows.push_back(data.data() + y * header.rowBytes);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = WriteRaw(file, &header, rows.data(), &palette);
    // The file is closed even after a failed write, and the result is true only if both the write
    // and the close succeed.
    return std::fclose(file) == 0 && written;
}

bool ReadTestPicture(const std::string& path, TestPicture* picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    RawHeader header{};
    RawBuffers buffers{};
    const bool read = ReadRaw(file, &header, &buffers);
    std::fclose(file);
    // On failure the picture is left untouched. On success the palette is cleared, because none is
    // read back.
    if (read) {
        picture->width = header.width;
        picture->height = header.height;
        picture->bitDepth = header.bitDepth;
        picture->colorType = header.colorType;
        picture->interlaced = header.interlace != PNG_INTERLACE_NONE;
        picture->rows.assign(buffers.pixels, buffers.pixels + header.rowBytes * header.height);
        picture->palette.clear();
        picture->paletteAlpha.clear();
    }
    // Both buffers are freed on every path; freeing a null pointer does nothing.
    std::free(buffers.pixels);
    std::free(buffers.rows);
    return read;
}
