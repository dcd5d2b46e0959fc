/*
 * Builds small PNG files in memory. EncodePng wraps 8-bit grey or RGB pixels into a PNG signature
 * followed by IHDR, IDAT and IEND chunks, and PutChunk frames each chunk with a big-endian length
 * and a CRC-32. MakeQrPicture and MakeHeadPicture draw pictures from a seed string's std::hash, so
 * the same seed gives the same picture within a run, and they hand their pixel buffers to
 * EncodePng. The QR-like picture takes three fixed corner squares from InFinderArea and
 * IsFinderModule and fills every other module from an xorshift sequence. Bad sizes and compression
 * failures come back as an empty string.
 */
#include "tools/account-service/png_pictures.h"

#include <zlib.h>

#include <functional>

namespace standin {
namespace {

// Writes the most significant byte first, as PNG's length and size fields need; for example 200
// becomes the bytes 00 00 00 C8.
void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts only `data`, while the CRC covers the four type bytes plus `data`. `type` must
// point to at least four characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    // Starting crc32 at 0 gives the plain CRC-32 of the bytes, which is what PNG stores after each
    // chunk.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// Dark modules are the outer ring and the 3x3 core of a 7x7 pattern placed at the top-left,
// top-right and bottom-left corners. For size 25 the top-right origin is (18,0), so (20,2) maps to
// local (2,2) in the core and is dark, while (19,1) maps to (1,1) and is light.
bool IsFinderModule(int x, int y, int size) {
    const auto inFinder = [](int fx, int fy) {
        // -1 means the point is outside this pattern, so the loop goes on to the next origin.
        if (fx < 0 || fy < 0 || fx > 6 || fy > 6) {
            return -1;
        }
        const bool ring = fx == 0 || fy == 0 || fx == 6 || fy == 6;
        const bool core = fx >= 2 && fx <= 4 && fy >= 2 && fy <= 4;
        return (ring || core) ? 1 : 0;
    };
    for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{size - 7, 0}, std::pair{0, size - 7}}) {
        const int module = inFinder(x - ox, y - oy);
        if (module >= 0) {
            return module == 1;
        }
    }
    // Modules in the one-module separator around a pattern are outside all three 7x7 squares, so
    // they end here and stay light.
    return false;
}

// Each area is a 9x9 box: the pattern plus one module on every side. For origin 0 it runs from -1
// to 7, and for size 25 the top-right box spans x 17 to 25. Modules inside it take the fixed
// pattern rather than random bits.
bool InFinderArea(int x, int y, int size) {
    const auto near = [](int v, int origin) { return v >= origin - 1 && v <= origin + 7; };
    return (near(x, 0) && near(y, 0)) || (near(x, size - 7) && near(y, 0)) || (near(x, 0) && near(y, size - 7));
}

}  // namespace

// Returns empty unless the pixels exactly fill the picture; a 4x2 RGB picture needs 24 bytes. Each
// row gets a leading filter byte of 0, so the raw stream is height times (stride + 1) bytes.
std::string EncodePng(int width, int height, bool rgb, const std::vector<uint8_t>& pixels) {
    const size_t channels = rgb ? 3 : 1;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * channels) {
        return {};
    }
    std::string raw;
    const size_t stride = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // no filter
        raw.append(reinterpret_cast<const char*>(pixels.data()) + y * stride, stride);
    }
    // compressBound is the worst case, so compress2 always has room. It then rewrites packedSize
    // to the real length, and the resize below trims the buffer to that length.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.push_back(8);                      // bit depth
    // 2 is truecolour RGB and 0 is greyscale, which matches the channel count checked above.
    header.push_back(rgb ? 2 : 0);            // colour type
    header.append(std::string(3, '\0'));      // compression, filter, interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    // IEND carries no data, so its chunk is a zero length, the type and a CRC.
    PutChunk(png, "IEND", {});
    return png;
}

// A 25-module grid with a 4-module quiet border, each module drawn 8x8 pixels: (25 + 8) * 8 = 264
// pixels square, grey, on a white background.
std::string MakeQrPicture(const std::string& seed) {
    constexpr int kModules = 25;
    constexpr int kQuiet = 4;
    constexpr int kScale = 8;
    constexpr int kSide = (kModules + 2 * kQuiet) * kScale;
    // Setting the low bit keeps the state nonzero, because xorshift started from zero stays zero
    // forever.
    uint64_t bits = std::hash<std::string>{}(seed) | 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide, 0xFF);
    for (int my = 0; my < kModules; ++my) {
        for (int mx = 0; mx < kModules; ++mx) {
            bool dark;
            if (InFinderArea(mx, my, kModules)) {
                dark = IsFinderModule(mx, my, kModules);
            } else {
                // One xorshift step per non-finder module, in row-major order; its low bit decides
                // whether the module is dark.
                bits ^= bits << 13;
                bits ^= bits >> 7;
                bits ^= bits << 17;
                dark = (bits & 1) != 0;
            }
            if (!dark) {
                continue;
            }
            for (int y = 0; y < kScale; ++y) {
                for (int x = 0; x < kScale; ++x) {
                    // The quiet border shifts every module by 4 * 8 pixels, so module (0,0) covers
                    // pixels 32 to 39 on both axes.
                    const int px = (mx + kQuiet) * kScale + x;
                    const int py = (my + kQuiet) * kScale + y;
                    pixels[static_cast<size_t>(py) * kSide + px] = 0;
                }
            }
        }
    }
    return EncodePng(kSide, kSide, false, pixels);
}

std::string MakeHeadPicture(const std::string& seed) {
    constexpr int kSide = 96;
    const size_t hash = std::hash<std::string>{}(seed);
    // Each channel is 64 plus seven bits of the hash, which gives 64 to 191, so the disc is never
    // near black or near white.
    const uint8_t colour[3] = {static_cast<uint8_t>(64 + (hash & 0x7F)), static_cast<uint8_t>(64 + ((hash >> 8) & 0x7F)),
                               static_cast<uint8_t>(64 + ((hash >> 16) & 0x7F))};
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 3, 0xF0);
    // With the centre at 47.5 the disc is symmetric on an even side. The radius is also 47.5, so
    // column 0 is never painted, while (1,47) gives 46.5² + 0.5² = 2162.5 ≤ 2256.25 and is
    // painted.
    const double centre = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            if (dx * dx + dy * dy <= centre * centre) {
                for (int c = 0; c < 3; ++c) {
                    pixels[(static_cast<size_t>(y) * kSide + x) * 3 + c] = colour[c];
                }
            }
        }
    }
    return EncodePng(kSide, kSide, true, pixels);
}

}  // namespace standin
