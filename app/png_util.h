#pragma once
// PNG rotation and background removal over libpng. UI thread; failures return false and write
// one line to standard error.

#include <cstdint>
#include <string>

struct RgbColor {
    int red;
    int green;
    int blue;
};

// Turns a picture clockwise by 90, 180 or 270 degrees into `target`.
bool RotatePngFile(const std::wstring& source, const std::wstring& target, int angle);
// Background colour of rows of 8-bit RGBA pixels.
RgbColor DetectBackgroundColor(uint8_t* const* rows, int width, int height);
// Writes an 8-bit RGBA copy of `source` whose background is transparent.
bool RemoveImageBackground(const std::wstring& source, const std::wstring& target);
