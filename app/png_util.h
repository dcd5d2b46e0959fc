#pragma once
// PNG rotation and background removal over libpng. UI thread; failures return false and write
// one line to standard error (a picture whose pixels would take more than 1 GB: "图片过大，无法处理").

#include <cstdint>
#include <string>

struct RgbColor {
    int red;
    int green;
    int blue;
};

// Turns a picture clockwise by 90, 180 or 270 degrees into `target`. Palette and grey
// pictures come out as RGB (RGBA when they carry transparency), samples below 8 bits widened
// to 8; 16-bit samples stay 16-bit. Pictures beyond 30000 pixels a side are refused. `target` is replaced
// only when the whole picture was written.
bool RotatePngFile(const std::wstring& source, const std::wstring& target, int angle);
// Background colour of rows of 8-bit RGBA pixels; white for an empty picture.
RgbColor DetectBackgroundColor(uint8_t* const* rows, int width, int height);
// Writes an 8-bit RGBA copy of `source` whose background is transparent; pixels that were
// already transparent stay at least as transparent.
bool RemoveImageBackground(const std::wstring& source, const std::wstring& target);
