#pragma once
// The natural size (and the frames of an animated image) read from an image file's bytes, for
// "auto" sizes, image placement and animation. The Qt host may supply a loader that decodes with
// Qt; the header loader below reads PNG, GIF (with its frames), JPEG, BMP and SVG headers.

#include <cstdint>
#include <vector>

namespace ui {

struct ImageInfo {
    int width = 0;
    int height = 0;
    int frameCount = 1;
    std::vector<int> frameDelaysMs;  // one per frame when frameCount > 1
    bool IsValid() const { return width > 0 && height > 0; }
};

class ImageInfoLoader {
public:
    virtual ~ImageInfoLoader() = default;
    // False when the bytes are not an image this loader knows. Any thread.
    virtual bool LoadInfo(const std::vector<uint8_t>& data, ImageInfo& info) const = 0;
};

class HeaderImageInfoLoader : public ImageInfoLoader {
public:
    bool LoadInfo(const std::vector<uint8_t>& data, ImageInfo& info) const override;
};

}  // namespace ui
