#pragma once
// PNG rotation and background removal over libpng. UI thread; failures return false and write
// one line to standard error (a picture whose pixels would take more than 1 GB: "图片过大，无法处理").

#include <cstdint>
#include <optional>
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
// Background colour of rows of 8-bit RGBA pixels, found among the fully opaque ones: the colour
// of the opaque corners when they agree, else the most frequent colour of a 100-pixel grid. None
// when no corner is opaque (the background is transparent already), when the grid holds no
// opaque pixel, and for an empty picture.
std::optional<RgbColor> DetectBackgroundColor(uint8_t* const* rows, int width, int height);
// Writes an 8-bit RGBA copy of `source` whose background is transparent. No pixel becomes more
// opaque than it was; a picture without an opaque background keeps every pixel as it was.
bool RemoveImageBackground(const std::wstring& source, const std::wstring& target);
