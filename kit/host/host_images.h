#pragma once
// Pictures for painting: decoded once from the resources or the disk and kept (the least used are
// dropped past a memory budget); SVG is drawn at the size it is shown at. Files on disk are read
// again when their size or time changes. UI thread only, except QtImageInfoLoader.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/render/image_info.h"
#include "kit/render/render.h"

class QSvgRenderer;

namespace ui {

class HostImageCache {
public:
    static HostImageCache& Instance();

    // Frame `frame` of the picture (the last one past the end). With a `deviceSize`, an SVG is
    // drawn at that size and a larger raster picture comes scaled down to it; without one, both
    // come at their natural size. A null image when the picture cannot be read.
    QImage Get(const ResolvedPath& path, int frame, QSize deviceSize);
    void Clear();

private:
    struct Entry {
        std::string stamp;
        std::shared_ptr<QSvgRenderer> svg;
        std::vector<QImage> frames;
        QImage sized;  // the last picture asked for with a size
        int sizedFrame = -1;
        QSize sizedSize;
        size_t bytes = 0;
        uint64_t lastUse = 0;
    };

    Entry* Load(const ResolvedPath& path);
    void Account(Entry& entry);
    void Trim(const std::string& keep);

    std::map<std::string, Entry> m_entries;
    uint64_t m_useCounter = 0;
    size_t m_bytes = 0;
};

// Picture sizes and animation frames read with Qt's image readers (and QtSvg). Any thread.
class QtImageInfoLoader : public ImageInfoLoader {
public:
    bool LoadInfo(const std::vector<uint8_t>& data, ImageInfo& info) const override;
};

// The frames of a raster picture (one for a still picture), decoded within the picture budget:
// the first frame up to 256 MB, the frames after it only while all together stay within 64 MB;
// a canvas over 256 MB gives none (both with a warning in the log). Empty when the bytes are no
// picture. Any thread.
std::vector<QImage> DecodeFrames(const QByteArray& bytes);

// True when the bytes look like an SVG document.
bool LooksLikeSvg(const QByteArray& data);

// The picture in `bytes` as HostImageCache::Get gives its first frame for `deviceSize`; a null
// image when the bytes are no picture. Any thread.
QImage PictureAtSize(const QByteArray& bytes, QSize deviceSize);

}  // namespace ui
