/*
 * Reads an image's pixel size, and for GIFs its frame count and per-frame delays, from the file
 * header without decoding pixels. LoadInfo tries the PNG, GIF, JPEG, BMP and SVG readers in that
 * order on a fresh ImageInfo. The first whose signature matches decides the result, which is
 * copied to the caller only when width and height are both positive, so `info` is untouched on
 * failure.
 */
#include "kit/render/image_info.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui {

namespace {

// Fixed-width integers read from raw bytes: big-endian for PNG and JPEG, little-endian for GIF and
// BMP.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int32_t Le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)); }

bool LoadPng(const std::vector<uint8_t>& d, ImageInfo& info) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes reach the end of the IHDR width and height, which follow the signature, the chunk
    // length and the chunk type.
    if (d.size() < 24 || std::memcmp(d.data(), kSignature, 8) != 0 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return false;
    info.width = static_cast<int>(Be32(d.data() + 16));
    info.height = static_cast<int>(Be32(d.data() + 20));
    return true;
}

bool LoadBmp(const std::vector<uint8_t>& d, ImageInfo& info) {
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return false;
    info.width = Le32(d.data() + 18);
    // The BMP height is signed and negative for top-down rows, so only its magnitude is kept.
    info.height = std::abs(Le32(d.data() + 22));
    return true;
}

bool LoadJpeg(const std::vector<uint8_t>& d, ImageInfo& info) {
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t pos = 2;
    // Walks the segments after the start-of-image marker. Each segment is FF, a marker byte and a
    // big-endian length that counts its own two bytes but not the marker.
    while (pos + 4 <= d.size()) {
        if (d[pos] != 0xFF) return false;
        const uint8_t marker = d[pos + 1];
        // Repeated FF bytes are fill before a marker and are stepped over one at a time.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        const size_t length = Be16(d.data() + pos + 2);
        // A frame header carries the sample precision, then height and width. The three markers
        // excluded from this range are not frame headers.
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (pos + 9 > d.size()) return false;
            info.height = Be16(d.data() + pos + 5);
            info.width = Be16(d.data() + pos + 7);
            return true;
        }
        // A length below 2 cannot cover itself and would stop the walk from advancing, so it
        // counts as corrupt.
        if (length < 2) return false;
        pos += 2 + length;
    }
    return false;
}

// Skips a chain of GIF data sub-blocks; false when the data ends first.
bool SkipSubBlocks(const std::vector<uint8_t>& d, size_t& pos) {
    // Each sub-block is a length byte followed by that many bytes; a zero length ends the chain.
    while (pos < d.size()) {
        const uint8_t n = d[pos++];
        if (n == 0) return true;
        pos += n;
    }
    return false;
}

bool LoadGif(const std::vector<uint8_t>& d, ImageInfo& info) {
    if (d.size() < 13 || (std::memcmp(d.data(), "GIF87a", 6) != 0 && std::memcmp(d.data(), "GIF89a", 6) != 0)) return false;
    info.width = Le16(d.data() + 6);
    info.height = Le16(d.data() + 8);
    size_t pos = 13;
    // A global colour table follows the screen descriptor when the high flag bit is set. Its size
    // is three bytes times 2^(n+1) for the low three bits n, so n = 7 gives 768 bytes.
    if (d[10] & 0x80) pos += 3u * (1u << ((d[10] & 0x07) + 1));
    int frames = 0;
    // Milliseconds for the next image: 100 unless a graphic control extension sets it.
    int pendingDelay = 100;
    std::vector<int> delays;
    while (pos < d.size()) {
        const uint8_t block = d[pos++];
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {        // extension
            if (pos >= d.size()) break;
            const uint8_t label = d[pos++];
            // The delay is little-endian centiseconds after the block size and packed bytes. For
            // example, 5 becomes 50 ms, and 0 falls back to 100 ms.
            if (label == 0xF9 && pos + 5 < d.size() && d[pos] >= 4) {
                const int centiseconds = Le16(d.data() + pos + 2);
                pendingDelay = centiseconds > 0 ? centiseconds * 10 : 100;
            }
            if (!SkipSubBlocks(d, pos)) break;
        } else if (block == 0x2C) {  // image descriptor
            if (pos + 9 > d.size()) break;
            const uint8_t flags = d[pos + 8];
            pos += 9;
            // The local colour table is sized like the global one.
            if (flags & 0x80) pos += 3u * (1u << ((flags & 0x07) + 1));
            pos += 1;  // LZW minimum code size
            if (!SkipSubBlocks(d, pos)) break;
            ++frames;
            delays.push_back(pendingDelay);
            pendingDelay = 100;
        } else {
            // An unknown block byte ends the scan, as truncated data does above; the frames
            // already counted are kept.
            break;
        }
    }
    // With zero or one image the file counts as one still frame, and no delays are reported.
    info.frameCount = frames > 1 ? frames : 1;
    if (frames > 1) info.frameDelaysMs = std::move(delays);
    return true;
}

int SvgLength(const char* text) {
    // strtod reads the leading number and ignores units, so "120px" gives 120, while "auto" or an
    // empty value gives 0.
    return text && *text ? static_cast<int>(std::strtod(text, nullptr)) : 0;
}

bool LoadSvg(const std::vector<uint8_t>& d, ImageInfo& info) {
    const std::string_view head(reinterpret_cast<const char*>(d.data()), std::min<size_t>(d.size(), 1024));
    // A quick search for "<svg" in the first kilobyte avoids a full XML parse of bytes that cannot
    // be an SVG.
    if (head.find("<svg") == std::string_view::npos) return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(d.data(), d.size())) return false;
    // Only a top-level element named exactly "svg" is accepted.
    const pugi::xml_node svg = doc.child("svg");
    if (!svg) return false;
    info.width = SvgLength(svg.attribute("width").value());
    info.height = SvgLength(svg.attribute("height").value());
    // When width or height is missing, zero or not a number, both come from the viewBox's third
    // and fourth values, separated by blanks or by commas.
    if (info.width <= 0 || info.height <= 0) {
        double x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(svg.attribute("viewBox").value(), "%lf %lf %lf %lf", &x, &y, &w, &h) == 4 ||
            std::sscanf(svg.attribute("viewBox").value(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h) == 4) {
            info.width = static_cast<int>(w);
            info.height = static_cast<int>(h);
        }
    }
    // Returns true even without a usable size; LoadInfo's validity check then refuses it.
    return true;
}

}  // namespace

bool HeaderImageInfoLoader::LoadInfo(const std::vector<uint8_t>& data, ImageInfo& info) const {
    ImageInfo found;
    const bool known = LoadPng(data, found) || LoadGif(data, found) || LoadJpeg(data, found) ||
                       LoadBmp(data, found) || LoadSvg(data, found);
    // A recognised header with a zero or negative size fails here, without trying the later
    // formats.
    if (!known || !found.IsValid()) return false;
    info = std::move(found);
    return true;
}

}  // namespace ui
