#include "pdf/mu/picture_budget.h"

#include <algorithm>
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

uint32_t Be32(const unsigned char* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

// The size a JPEG 2000 codestream's SIZ marker gives: the reference grid less its offset.
bool CodestreamSize(const unsigned char* data, size_t length, int64_t& width, int64_t& height) {
    // SOC, then SIZ with its length, capabilities, Xsiz, Ysiz, XOsiz and YOsiz.
    if (length < 22 || data[0] != 0xFF || data[1] != 0x4F || data[2] != 0xFF || data[3] != 0x51)
        return false;
    const int64_t right = Be32(data + 8);
    const int64_t bottom = Be32(data + 12);
    const int64_t left = Be32(data + 16);
    const int64_t top = Be32(data + 20);
    width = std::max<int64_t>(right - left, 0);
    height = std::max<int64_t>(bottom - top, 0);
    return true;
}

// Walks the boxes of a JP2 file from `at` to `end`, into the header superbox, taking the sizes the
// image header and the codestream declare; `codestream` tells whether a codestream's size marker
// was among them.
void JpxBoxes(const unsigned char* at, const unsigned char* end, int64_t& width, int64_t& height, bool& found,
              bool& codestream) {
    while (end - at >= 8) {
        uint64_t boxLength = Be32(at);
        const uint32_t type = Be32(at + 4);
        size_t headerLength = 8;
        if (boxLength == 1) {
            if (end - at < 16)
                return;
            boxLength = (uint64_t{Be32(at + 8)} << 32) | Be32(at + 12);
            headerLength = 16;
        }
        const size_t left = static_cast<size_t>(end - at);
        if (boxLength == 0 || boxLength > left)
            boxLength = left;  // the last box runs to the end
        if (boxLength < headerLength)
            return;
        const unsigned char* body = at + headerLength;
        const size_t bodyLength = static_cast<size_t>(boxLength) - headerLength;
        if (type == 0x6A703268) {  // 'jp2h'
            JpxBoxes(body, body + bodyLength, width, height, found, codestream);
        } else if (type == 0x69686472 && bodyLength >= 8) {  // 'ihdr': height, then width
            height = std::max<int64_t>(height, Be32(body));
            width = std::max<int64_t>(width, Be32(body + 4));
            found = true;
        } else if (type == 0x6A703263) {  // 'jp2c'
            int64_t codeWidth = 0;
            int64_t codeHeight = 0;
            if (CodestreamSize(body, bodyLength, codeWidth, codeHeight)) {
                width = std::max(width, codeWidth);
                height = std::max(height, codeHeight);
                found = true;
                codestream = true;
            }
        }
        at += boxLength;
    }
}

// The filters of stream dictionary `image` with their parameters, in order.
template <typename Visit>
void ForEachFilter(pdf_obj* image, Visit&& visit) {
    pdf_obj* filter = Call(pdf_dict_geta, image, PDF_NAME(Filter), PDF_NAME(F));
    pdf_obj* parms = Call(pdf_dict_geta, image, PDF_NAME(DecodeParms), PDF_NAME(DP));
    if (Call(pdf_is_name, filter)) {
        visit(filter, Call(pdf_is_array, parms) ? Call(pdf_array_get, parms, 0) : parms);
        return;
    }
    for (int i = 0; i < Call(pdf_array_len, filter); ++i)
        visit(Call(pdf_array_get, filter, i), Call(pdf_array_get, parms, i));
}

// Whether `data`, the start of a JPEG 2000 file or codestream, reaches as far as the size marker of
// its first codestream, the one openjpeg decodes.
bool JpxCodestreamSized(const std::string& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int64_t width = 0;
    int64_t height = 0;
    if (CodestreamSize(bytes, data.size(), width, height))
        return true;
    bool found = false;
    bool codestream = false;
    JpxBoxes(bytes, bytes + data.size(), width, height, found, codestream);
    return codestream;
}

// The JPEG 2000 data of stream `image` as far as its codestream's size marker, or all of it when
// it has none: the filters before JPXDecode are undone; the JPEG 2000 data itself is not decoded.
std::string ReadJpxHeaders(pdf_obj* image) {
    const Stream data = Own(pdf_open_stream, image);
    std::string read;
    size_t nextLook = 4096;  // looked at each time it doubles, so the boxes are walked O(log n) times
    std::array<unsigned char, 4096> chunk;
    for (;;) {
        const size_t length = Call(fz_read, data.get(), chunk.data(), chunk.size());
        if (length == 0)
            break;
        read.append(reinterpret_cast<const char*>(chunk.data()), length);
        if (read.size() >= nextLook) {
            if (JpxCodestreamSized(read))
                break;
            nextLook = read.size() * 2;
        }
    }
    return read;
}

// Reads the header of the JPEG that filter `index` of stream `image` decodes, as far as libjpeg
// reads before it allocates: the filters before it are undone, as MuPDF undoes them before it hands
// the data to libjpeg; the JPEG itself is not decoded.
JpegHeader ReadJpegHeader(pdf_obj* image, int index) {
    pdf_document* document = Call(pdf_get_bound_document, image);
    // A dictionary whose filters end with the JPEG's, for MuPDF to build the filters before it.
    const Object upTo = Own(pdf_new_dict, document, 2);
    pdf_obj* filters = Call(pdf_dict_geta, image, PDF_NAME(Filter), PDF_NAME(F));
    if (Call(pdf_is_array, filters)) {
        pdf_obj* parms = Call(pdf_dict_geta, image, PDF_NAME(DecodeParms), PDF_NAME(DP));
        const Object before = Own(pdf_new_array, document, index + 1);
        const Object beforeParms = Own(pdf_new_array, document, index + 1);
        for (int i = 0; i <= index; ++i) {
            Call(pdf_array_push, before.get(), Call(pdf_array_get, filters, i));
            pdf_obj* parm = Call(pdf_array_get, parms, i);
            Call(pdf_array_push, beforeParms.get(), parm != nullptr ? parm : PDF_NULL);
        }
        Call(pdf_dict_put, upTo.get(), PDF_NAME(Filter), before.get());
        Call(pdf_dict_put, upTo.get(), PDF_NAME(DecodeParms), beforeParms.get());
    } else {
        Call(pdf_dict_put, upTo.get(), PDF_NAME(Filter), filters);
    }
    const Stream raw = Own(pdf_open_raw_stream, image);
    fz_compression_params params{};
    const int length = Call(pdf_to_int, Call(pdf_dict_get, image, PDF_NAME(Length)));
    const Stream data = Own(pdf_open_inline_stream, document, upTo.get(), length, raw.get(), &params);
    JpegHeader header;
    std::array<unsigned char, 4096> chunk;
    for (;;) {
        const size_t read = Call(fz_read, data.get(), chunk.data(), chunk.size());
        if (read == 0 || !header.Feed(chunk.data(), read))
            break;
    }
    return header;
}

void CheckOneImageDecoding(pdf_obj* image) {
    bool jpx = false;
    int jpeg = -1;  // the first filter that is libjpeg's, wherever it stands
    int index = 0;
    ForEachFilter(image, [&jpx, &jpeg, &index](pdf_obj* filter, pdf_obj* parms) {
        if (jpeg < 0 && (Call(pdf_name_eq, filter, PDF_NAME(DCTDecode)) || Call(pdf_name_eq, filter, PDF_NAME(DCT))))
            jpeg = index;
        ++index;
        if (Call(pdf_name_eq, filter, PDF_NAME(JPXDecode))) {
            jpx = true;
        } else if (Call(pdf_name_eq, filter, PDF_NAME(CCITTFaxDecode)) || Call(pdf_name_eq, filter, PDF_NAME(CCF))) {
            // The decoder keeps two lines of /Columns pixels and makes /Rows of them.
            pdf_obj* columns = Call(pdf_dict_get, parms, PDF_NAME(Columns));
            const int64_t width = columns != nullptr ? Call(pdf_to_int64, columns) : 1728;
            const int64_t rows = Call(pdf_to_int64, Call(pdf_dict_get, parms, PDF_NAME(Rows)));
            if (width > 0 && !FitsPictureBudget(width, std::max<int64_t>(rows, 1)))
                throw PictureTooLarge();
        }
    });
    if (jpeg >= 0 && Call(pdf_is_stream, image))
        CheckJpegDecoding(ReadJpegHeader(image, jpeg));
    if (!jpx || !Call(pdf_is_stream, image))
        return;
    const std::string data = ReadJpxHeaders(image);
    int64_t width = 0;
    int64_t height = 0;
    if (JpxDeclaredSize(reinterpret_cast<const unsigned char*>(data.data()), data.size(), width, height) &&
        !FitsPictureBudget(width, height))
        throw PictureTooLarge();
}

// libjpeg's own limits: what passes them it decodes.
constexpr int64_t kJpegLargestSide = 65500;
constexpr size_t kJpegMostComponents = 10;
constexpr int64_t kJpegBlockBytes = 64 * 2;

constexpr unsigned char kJpegScan = 0xDA;

int64_t DivideRoundingUp(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The frame headers of the codings libjpeg decodes (baseline, extended and progressive, Huffman or
// arithmetic); it refuses the others.
bool IsJpegFrame(unsigned char code) {
    return code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xC9 || code == 0xCA;
}

// The markers libjpeg reads a segment after and goes on: tables, restart interval, number of
// lines, application data and comments.
bool IsJpegSegment(unsigned char code) {
    return code == 0xC4 || code == 0xCC || code == 0xDB || code == 0xDC || code == 0xDD || code == 0xFE ||
           (code >= 0xE0 && code <= 0xEF);
}

}  // namespace

bool JpegHeader::Feed(const unsigned char* data, size_t length) {
    for (size_t i = 0; i < length && state != State::Done; ++i) {
        // The body of a segment nobody needs is passed over whole.
        if (state == State::Body && !IsJpegFrame(code) && code != kJpegScan) {
            const size_t skipped = std::min(this->length, length - i);
            this->length -= skipped;
            i += skipped - 1;
            if (this->length == 0)
                state = State::Marker;
            continue;
        }
        Take(data[i]);
    }
    return state != State::Done;
}

void JpegHeader::Take(unsigned char byte) {
    switch (state) {
    case State::Start:
        // MuPDF passes over line ends before the data; libjpeg wants its start marker next.
        if (byte == '\n' || byte == '\r')
            return;
        state = byte == 0xFF ? State::Soi : State::Done;
        return;
    case State::Soi:
        state = byte == 0xD8 ? State::Marker : State::Done;
        return;
    case State::Marker:
        // Bytes between segments are passed over, as libjpeg does with a warning.
        if (byte == 0xFF)
            state = State::Code;
        return;
    case State::Code:
        if (byte == 0xFF)
            return;  // fill bytes
        code = byte;
        if ((byte >= 0xD0 && byte <= 0xD7) || byte == 0x01) {
            state = State::Marker;  // no segment follows
        } else if (IsJpegFrame(byte) || byte == kJpegScan || IsJpegSegment(byte)) {
            state = State::Length;
            lengthBytes = 0;
            length = 0;
            body.clear();
        } else {
            state = State::Done;  // a second start, an end before any scan, or a coding libjpeg refuses
        }
        return;
    case State::Length:
        length = length * 256 + byte;
        if (++lengthBytes < 2)
            return;
        if (length < 2) {
            state = State::Done;
            return;
        }
        length -= 2;
        state = State::Body;
        if (length == 0)
            EndSegment();
        return;
    case State::Body:
        body += static_cast<char>(byte);
        if (--length == 0)
            EndSegment();
        return;
    case State::Done:
        return;
    }
}

void JpegHeader::EndSegment() {
    state = State::Marker;
    const auto at = [this](size_t i) { return static_cast<unsigned char>(body[i]); };
    if (code == kJpegScan) {
        // libjpeg reads no further before it allocates; a scan header it refuses ends it too.
        state = State::Done;
        const size_t count = body.empty() ? 0 : at(0);
        if (!sampling.empty() && count >= 1 && count <= 4 && body.size() == 4 + 2 * count)
            scanned = true;
        multiScan = progressive || count < sampling.size();
        return;
    }
    if (!IsJpegFrame(code))
        return;
    const size_t count = body.size() >= 6 ? at(5) : 0;
    if (!sampling.empty() || body.size() < 6 || body.size() != 6 + 3 * count) {
        state = State::Done;  // a second frame, or a frame header libjpeg refuses
        return;
    }
    progressive = code == 0xC2 || code == 0xCA;
    height = at(1) * 256 + at(2);
    width = at(3) * 256 + at(4);
    for (size_t i = 0; i < count; ++i)
        sampling += body[6 + 3 * i + 1];
}

int64_t JpegHeader::WholePictureBytes() const {
    if (!scanned || !multiScan || width <= 0 || height <= 0 || width > kJpegLargestSide || height > kJpegLargestSide ||
        sampling.size() > kJpegMostComponents)
        return 0;
    int64_t mostAcross = 1;
    int64_t mostDown = 1;
    for (const char factors : sampling) {
        const int64_t across = static_cast<unsigned char>(factors) >> 4;
        const int64_t down = static_cast<unsigned char>(factors) & 0x0F;
        if (across < 1 || across > 4 || down < 1 || down > 4)
            return 0;
        mostAcross = std::max(mostAcross, across);
        mostDown = std::max(mostDown, down);
    }
    // Each component's blocks, its sampled size in 8 x 8 blocks rounded up to whole groups of its
    // sampling factors, as libjpeg sizes the arrays it keeps them in.
    int64_t bytes = 0;
    for (const char factors : sampling) {
        const int64_t across = static_cast<unsigned char>(factors) >> 4;
        const int64_t down = static_cast<unsigned char>(factors) & 0x0F;
        const int64_t blocksAcross = DivideRoundingUp(DivideRoundingUp(width * across, mostAcross * 8), across) * across;
        const int64_t blocksDown = DivideRoundingUp(DivideRoundingUp(height * down, mostDown * 8), down) * down;
        bytes += blocksAcross * blocksDown * kJpegBlockBytes;
    }
    return bytes;
}

void CheckJpegDecoding(const JpegHeader& header) {
    if (header.WholePictureBytes() > kPictureBudgetBytes)
        throw PictureTooLarge();
}

bool JpxDeclaredSize(const unsigned char* data, size_t length, int64_t& width, int64_t& height) {
    width = 0;
    height = 0;
    if (CodestreamSize(data, length, width, height))
        return true;
    bool found = false;
    bool codestream = false;
    JpxBoxes(data, data + length, width, height, found, codestream);
    return found;
}

void CheckImageDecoding(pdf_obj* image) {
    CheckOneImageDecoding(image);
    for (pdf_obj* mask : {Call(pdf_dict_get, image, PDF_NAME(SMask)), Call(pdf_dict_get, image, PDF_NAME(Mask))})
        if (Call(pdf_is_stream, mask))
            CheckOneImageDecoding(mask);
}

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
    // MuPDF would decode a JPEG 2000 file whole to learn its size.
    if (format == FZ_IMAGE_JPX) {
        int64_t width = 0;
        int64_t height = 0;
        if (JpxDeclaredSize(bytes, length, width, height) && !FitsPictureBudget(width, height))
            throw PictureTooLarge();
        return;
    }
    if (format == FZ_IMAGE_JPEG) {
        JpegHeader header;
        header.Feed(bytes, length);
        CheckJpegDecoding(header);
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
