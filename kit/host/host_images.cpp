#include "kit/host/host_images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kit/window/global_manager.h"

namespace ui {

namespace {

// Decoded pictures kept at most; the least recently painted go first.
constexpr size_t kMemoryBudget = 256u * 1024u * 1024u;
// Frames of an animated picture read at most (a loading animation has a dozen or two).
constexpr int kMaxFrames = 240;
// What one picture's decoded frames may take together. A few KB of GIF can declare a huge canvas
// and hundreds of frames, each decoded to the full canvas: frames after the first are kept only
// while they fit.
constexpr qint64 kPictureBudget = 64 * 1024 * 1024;
// The first frame (a still picture: a large photo) may take up to this alone; a picture whose
// canvas is larger is not shown.
constexpr qint64 kFrameLimit = 256 * 1024 * 1024;
constexpr qint64 kBytesPerPixel = 4;

qint64 CanvasBytes(QSize size) {
    return size.isValid() ? static_cast<qint64>(size.width()) * size.height() * kBytesPerPixel : 0;
}

size_t ImageBytes(const QImage& image) { return image.isNull() ? 0 : static_cast<size_t>(image.sizeInBytes()); }

std::string CacheKey(const ResolvedPath& path) { return (path.onDisk ? "d:" : "r:") + path.path; }

// Size and time of a disk file, so a file rewritten under the same name is read again; empty when
// it cannot be seen (then it is not kept).
std::string DiskStamp(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return {};
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return {};
    return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

QImage RenderSvg(QSvgRenderer& renderer, QSize size) {
    if (size.isEmpty()) size = renderer.defaultSize();
    if (size.isEmpty()) return {};
    if (CanvasBytes(size) > kFrameLimit) {
        qWarning("picture not shown: %dx%d is over the picture limit", size.width(), size.height());
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    return image;
}

bool FitsAsItIs(const QImage& natural, QSize deviceSize) {
    return deviceSize.isEmpty() || (natural.width() <= deviceSize.width() && natural.height() <= deviceSize.height());
}

// A raster frame for `deviceSize`: as it is when it fits, else scaled down once here, which is
// much cheaper than smoothing a large picture at every paint.
QImage SizedFrame(const QImage& natural, QSize deviceSize) {
    return FitsAsItIs(natural, deviceSize) ? natural
                                           : natural.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

std::vector<QImage> DecodeFrames(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Qt's own guard, for a reader whose header does not tell the size.
    reader.setAllocationLimit(static_cast<int>(kFrameLimit / (1024 * 1024)));
    const qint64 canvas = CanvasBytes(reader.size());
    if (canvas > kFrameLimit) {
        qWarning("picture not shown: its %dx%d canvas is over the picture limit", reader.size().width(),
                 reader.size().height());
        return {};
    }
    std::vector<QImage> frames;
    qint64 total = 0;
    const int wanted = reader.supportsAnimation() && reader.imageCount() > 1 ? kMaxFrames : 1;
    for (int i = 0; i < wanted; ++i) {
        // Checked before decoding: every frame of an animation costs the whole canvas.
        if (i > 0 && total + canvas > kPictureBudget) {
            qWarning("animation over the picture budget: %d of its frames shown", i);
            break;
        }
        QImage frame = reader.read();
        if (frame.isNull()) break;
        frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A frame larger than its header said counts as it is.
        if (i > 0 && total + frame.sizeInBytes() > kPictureBudget) {
            qWarning("animation over the picture budget: %d of its frames shown", i);
            break;
        }
        total += frame.sizeInBytes();
        frames.push_back(std::move(frame));
        if (!reader.canRead()) break;
    }
    return frames;
}

bool LooksLikeSvg(const QByteArray& data) {
    const QByteArray head = data.left(1024);
    return head.contains("<svg") || head.contains("<SVG");
}

HostImageCache& HostImageCache::Instance() {
    static HostImageCache cache;
    return cache;
}

void HostImageCache::Clear() {
    m_entries.clear();
    m_bytes = 0;
}

HostImageCache::Entry* HostImageCache::Load(const ResolvedPath& path) {
    const std::string key = CacheKey(path);
    const std::string stamp = path.onDisk ? DiskStamp(path.path) : std::string("resource");
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        if (!stamp.empty() && it->second.stamp == stamp) return &it->second;
        m_bytes -= it->second.bytes;
        m_entries.erase(it);
    }
    if (stamp.empty()) return nullptr;
    std::vector<uint8_t> data;
    if (!GlobalManager::Instance().Resources().ReadFile(path, data)) return nullptr;
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    Entry entry;
    entry.stamp = stamp;
    if (LooksLikeSvg(bytes)) {
        auto renderer = std::make_shared<QSvgRenderer>(bytes);
        if (!renderer->isValid()) return nullptr;
        entry.svg = std::move(renderer);
    } else {
        entry.frames = DecodeFrames(bytes);
        if (entry.frames.empty()) return nullptr;
    }
    Entry& stored = m_entries[key] = std::move(entry);
    Account(stored);
    return &stored;
}

void HostImageCache::Account(Entry& entry) {
    m_bytes -= entry.bytes;
    entry.bytes = ImageBytes(entry.sized);
    for (const QImage& frame : entry.frames) entry.bytes += ImageBytes(frame);
    m_bytes += entry.bytes;
}

void HostImageCache::Trim(const std::string& keep) {
    while (m_bytes > kMemoryBudget && m_entries.size() > 1) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == keep) continue;
            if (oldest == m_entries.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == m_entries.end()) return;
        m_bytes -= oldest->second.bytes;
        m_entries.erase(oldest);
    }
}

QImage HostImageCache::Get(const ResolvedPath& path, int frame, QSize deviceSize) {
    if (path.IsEmpty()) return {};
    Entry* entry = Load(path);
    if (!entry) return {};
    entry->lastUse = ++m_useCounter;
    const int frameCount = entry->svg ? 1 : static_cast<int>(entry->frames.size());
    const int index = std::clamp(frame, 0, frameCount - 1);
    QImage result;
    if (entry->sizedFrame == index && entry->sizedSize == deviceSize && !entry->sized.isNull()) {
        return entry->sized;
    }
    if (entry->svg) {
        result = RenderSvg(*entry->svg, deviceSize);
    } else {
        const QImage& natural = entry->frames.at(static_cast<size_t>(index));
        if (FitsAsItIs(natural, deviceSize)) return natural;
        result = SizedFrame(natural, deviceSize);
    }
    entry->sized = result;
    entry->sizedFrame = index;
    entry->sizedSize = deviceSize;
    Account(*entry);
    Trim(CacheKey(path));
    return result;
}

QImage PictureAtSize(const QByteArray& bytes, QSize deviceSize) {
    if (LooksLikeSvg(bytes)) {
        QSvgRenderer renderer(bytes);
        return renderer.isValid() ? RenderSvg(renderer, deviceSize) : QImage();
    }
    const std::vector<QImage> frames = DecodeFrames(bytes);
    return frames.empty() ? QImage() : SizedFrame(frames.front(), deviceSize);
}

bool QtImageInfoLoader::LoadInfo(const std::vector<uint8_t>& data, ImageInfo& info) const {
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    ImageInfo found;
    if (LooksLikeSvg(bytes)) {
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid()) return false;
        found.width = renderer.defaultSize().width();
        found.height = renderer.defaultSize().height();
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (!size.isValid()) return false;
        found.width = size.width();
        found.height = size.height();
        if (reader.supportsAnimation() && reader.imageCount() > 1) {
            // Frame delays are only known while reading the frames; the header reader knows them
            // without decoding.
            ImageInfo header;
            if (HeaderImageInfoLoader().LoadInfo(data, header) && header.frameCount > 1) {
                found.frameCount = header.frameCount;
                found.frameDelaysMs = header.frameDelaysMs;
            }
        }
    }
    if (!found.IsValid()) return false;
    info = std::move(found);
    return true;
}

}  // namespace ui
