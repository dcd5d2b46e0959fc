#pragma once
// Writing PNG fixtures and reading results back, byte for byte, for the PNG tests.

#include <cstdint>
#include <string>
#include <vector>

struct TestPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;
    int colorType = 2;  // PNG_COLOR_TYPE_RGB
    bool interlaced = false;
    std::vector<uint8_t> rows;          // packed rows as stored in the file (16-bit big-endian)
    std::vector<uint8_t> palette;       // RGB triples for a palette picture
    std::vector<uint8_t> paletteAlpha;  // tRNS entries of a palette picture

    size_t RowBytes() const;
    // Bytes of one pixel when samples are 8 or 16 bits wide.
    size_t PixelBytes() const;
    const uint8_t* Pixel(uint32_t x, uint32_t y) const;
};

// False when libpng refuses the picture or the file cannot be made.
bool WriteTestPicture(const std::string& path, const TestPicture& picture);
// The file's header and its rows with no transformation; false when it is not a readable PNG.
bool ReadTestPicture(const std::string& path, TestPicture* picture);
