#pragma once
// Pictures in the formats whose decoders read sizes of their own, built byte by byte: a JPEG 2000
// codestream or JP2 file and a JPEG, each declaring what the test asks of its header.

#include <cstdint>
#include <string>

namespace pdftest {

inline std::string Be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

inline std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A JPEG 2000 codestream whose SIZ marker declares `width` x `height` pixels of `components`
// samples past an offset of `left`, `top`, one tile with its coding defaults and no picture data:
// openjpeg reads it, and makes the whole picture.
inline std::string J2kDeclaring(uint32_t width, uint32_t height, uint32_t left = 0, uint32_t top = 0,
                                int components = 1) {
    std::string siz = std::string("\xFF\x4F\xFF\x51", 4) + Be16(38 + 3 * components) + Be16(0) + Be32(left + width) +
                      Be32(top + height) + Be32(left) + Be32(top) + Be32(left + width) + Be32(top + height) + Be32(0) +
                      Be32(0) + Be16(components);
    for (int i = 0; i < components; ++i)
        siz += std::string("\x07\x01\x01", 3);
    // Five levels of the reversible transform, each band's exponent given, unquantised.
    const std::string cod = std::string("\xFF\x52", 2) + Be16(12) + std::string("\x00\x00\x00\x01\x00\x05\x04\x04\x00\x00", 10);
    const std::string qcd = std::string("\xFF\x5C", 2) + Be16(19) + std::string(17, '\x40');
    const std::string tile = std::string("\xFF\x90", 2) + Be16(10) + Be16(0) + Be32(0) + std::string("\x00\x01", 2) +
                             std::string("\xFF\x93", 2) + std::string(16, '\x00');
    return siz + cod + qcd + tile + std::string("\xFF\xD9", 2);
}

inline std::string Box(const char* type, const std::string& body) {
    return Be32(static_cast<uint32_t>(body.size() + 8)) + type + body;
}

// A JP2 file: signature, file type, a header whose image header box declares `width` x `height`,
// then `codestream`.
inline std::string Jp2(uint32_t width, uint32_t height, const std::string& codestream) {
    const std::string ihdr = Box("ihdr", Be32(height) + Be32(width) + Be16(1) + std::string("\x07\x07\x00\x00", 4));
    return Box("jP  ", std::string("\x0D\x0A\x87\x0A", 4)) + Box("ftyp", std::string("jp2 ") + Be32(0) + "jp2 ") +
           Box("jp2h", ihdr) + Box("jp2c", codestream);
}

// How a JPEG is coded: its frame marker, and how many components its first scan carries (0: all).
struct JpegCoding {
    unsigned char frame = 0xC2;  // progressive, Huffman
    int firstScan = 0;
    int lumaSampling = 0x11;     // the first component's factors, across and down; the others 1 x 1
};

// A JPEG whose frame declares `width` x `height` pixels of `components` samples, coded as `coding`
// says: one quantisation table, a Huffman table of one code, the first scan's header and a few
// bytes of it. libjpeg reads it, as damaged data it fills with grey.
inline std::string JpegDeclaring(int width, int height, int components, JpegCoding coding = {}) {
    const std::string dqt = std::string("\xFF\xDB", 2) + Be16(67) + std::string(1, '\x00') + std::string(64, '\x01');
    std::string sof = std::string(1, '\xFF') + static_cast<char>(coding.frame) + Be16(8 + 3 * components) + "\x08" +
                      Be16(height) + Be16(width) + static_cast<char>(components);
    for (int i = 0; i < components; ++i)
        sof += std::string{static_cast<char>(i + 1), static_cast<char>(i == 0 ? coding.lumaSampling : 0x11), '\x00'};
    std::string dht;
    for (const char table : {'\x00', '\x10'})
        dht += std::string("\xFF\xC4", 2) + Be16(20) + table + "\x01" + std::string(15, '\x00') + std::string(1, '\x00');
    const int scanned = coding.firstScan > 0 ? coding.firstScan : components;
    std::string sos = std::string("\xFF\xDA", 2) + Be16(6 + 2 * scanned) + static_cast<char>(scanned);
    for (int i = 0; i < scanned; ++i)
        sos += std::string{static_cast<char>(i + 1), '\x00'};
    const bool progressive = coding.frame == 0xC2 || coding.frame == 0xCA;
    sos += progressive ? std::string("\x00\x00\x00", 3) : std::string("\x00\x3F\x00", 3);
    return std::string("\xFF\xD8", 2) + dqt + sof + dht + sos + std::string(64, '\x00') + std::string("\xFF\xD9", 2);
}

}  // namespace pdftest
