#include "pdf/mu/picture_budget.h"

#include <array>

namespace mu {
namespace {

constexpr int64_t kBudgetPixels = kPictureBudgetBytes / kPictureBytesPerPixel;

// Walks the blocks of a GIF as MuPDF 1.21's decoder reads them, adding up the pixels its frames
// declare. Stops quietly where the data ends or turns into something else: MuPDF reports that
// itself, and what it decoded up to there is counted.
class GifFrames {
public:
    GifFrames(const unsigned char* data, size_t length) : at(data), end(data + length) {}

    void Check() {
        if (!Skip(6) || !Has(7))
            return;
        const int64_t width = Word(0);
        const int64_t height = Word(2);
        const unsigned char flags = at[4];
        at += 7;
        if (!FitsPictureBudget(width, height))
            throw PictureTooLarge();
        if ((flags & 0x80) != 0 && !Skip(ColourTableBytes(flags)))
            return;
        int64_t decoded = 0;
        while (Has(1)) {
            const unsigned char block = *at++;
            if (block == 0x2C) {
                if (!Has(9))
                    return;
                const int64_t left = Word(0);
                const int64_t top = Word(2);
                const int64_t frameWidth = Word(4);
                const int64_t frameHeight = Word(6);
                const unsigned char frameFlags = at[8];
                at += 9;
                // A frame off the screen is skipped unread; any other is decoded whole.
                if (left < width && top < height) {
                    if (!FitsPictureBudget(frameWidth, frameHeight))
                        throw PictureTooLarge();
                    decoded += frameWidth * frameHeight;
                    if (decoded > kBudgetPixels)
                        throw PictureTooLarge();
                }
                if ((frameFlags & 0x80) != 0 && !Skip(ColourTableBytes(frameFlags)))
                    return;
                if (!Skip(1) || !SkipSubBlocks())  // the LZW code size, then the data
                    return;
            } else if (block == 0x21) {
                if (!Skip(1) || !SkipSubBlocks())  // the label, then the data
                    return;
            } else {
                return;  // the trailer, or no GIF block at all
            }
        }
    }

private:
    static size_t ColourTableBytes(unsigned char flags) { return size_t{3} << ((flags & 0x07) + 1); }
    bool Has(size_t bytes) const { return static_cast<size_t>(end - at) >= bytes; }
    bool Skip(size_t bytes) {
        if (!Has(bytes))
            return false;
        at += bytes;
        return true;
    }
    bool SkipSubBlocks() {
        while (Has(1)) {
            const size_t length = *at++;
            if (length == 0)
                return true;
            if (!Skip(length))
                return false;
        }
        return false;
    }
    int64_t Word(size_t offset) const { return at[offset] | (at[offset + 1] << 8); }

    const unsigned char* at;
    const unsigned char* end;
};

}  // namespace

bool FitsPictureBudget(int64_t width, int64_t height) {
    if (width < 0 || height < 0)
        return false;
    return width == 0 || height <= kBudgetPixels / width;
}

void CheckPictureData(const Buffer& data) {
    unsigned char* bytes = nullptr;
    const size_t length = Call(fz_buffer_storage, data.get(), &bytes);
    std::array<unsigned char, 8> head{};
    for (size_t i = 0; i < head.size() && i < length; ++i)
        head[i] = bytes[i];
    const int format = Call(fz_recognize_image_format, head.data());
    if (format == FZ_IMAGE_UNKNOWN)
        return;
    if (format == FZ_IMAGE_GIF) {
        GifFrames(bytes, length).Check();
        return;
    }
    // The other decoders make one picture of the size the header gives (for a file of several
    // pictures, the first one's).
    const Image image = Own(fz_new_image_from_buffer, data.get());
    if (!FitsPictureBudget(image.get()->w, image.get()->h))
        throw PictureTooLarge();
}

void CheckPictureFile(const std::string& utf8Path) {
    CheckPictureData(Own(fz_read_file, utf8Path.c_str()));
}

}  // namespace mu
