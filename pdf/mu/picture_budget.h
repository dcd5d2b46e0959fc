#pragma once
// The picture budget on every path where MuPDF decodes a picture: what the program's other picture
// readers keep (one frame up to 256 MB at 4 bytes a pixel), checked from the sizes a picture
// declares, before anything is decoded. A few bytes of GIF can declare a frame of 65,535 x 65,535
// pixels, which MuPDF 1.21 decodes whole, however small the screen it stands on.

#include <cstdint>
#include <cstddef>
#include <string>

#include "pdf/mu/handles.h"

namespace mu {

constexpr int64_t kPictureBudgetBytes = int64_t{256} << 20;
constexpr int64_t kPictureBytesPerPixel = 4;

// A picture over the budget. A mu::Error, so a path that skips an undecodable picture skips this
// one as well; callers that tell the user why catch it first.
class PictureTooLarge : public Error {
public:
    PictureTooLarge() : Error(FZ_ERROR_GENERIC, "picture over the picture budget") {}
};

// Whether `width` x `height` pixels fit the budget (false for a negative side).
bool FitsPictureBudget(int64_t width, int64_t height);

// Throws PictureTooLarge unless the picture file in `data` fits: every frame and, for a GIF, all
// its frames together (MuPDF decodes every one onto the canvas); for a JPEG, also what libjpeg
// keeps of it (JpegHeader). Data that is no picture MuPDF
// knows is left to MuPDF to refuse. Throws mu::Error when MuPDF cannot read the picture's header.
void CheckPictureData(const Buffer& data);
// The same for the picture file at `utf8Path`; throws mu::Error when it cannot be read.
void CheckPictureFile(const std::string& utf8Path);

// Throws PictureTooLarge when decoding the PDF image object `image` (or its soft mask or mask)
// takes more than the budget however small it is drawn: MuPDF decodes JPEG 2000 whole, at the
// size its own header gives (openjpeg allocating outside MuPDF's allocator), libjpeg keeps a JPEG
// read in several scans whole (JpegHeader), and a CCITT fax decoder keeps lines as wide as its
// /Columns, whatever /Width the image declares. Judged from the declared sizes, nothing decoded;
// the image's own /Width and /Height are for the caller to judge (drawn small, a large image is
// decoded small). Throws mu::Error when the image's data cannot be read.
void CheckImageDecoding(pdf_obj* image);

// Reads a JPEG's markers as libjpeg does, up to its first scan, to learn what libjpeg will hold
// for it outside MuPDF's allocator, and so outside the memory ceiling: a JPEG read in several
// scans (progressive, or one whose first scan leaves components for later ones) keeps the
// coefficients of its whole picture, two bytes a sample, however small it is drawn; one read in a
// single scan keeps a few rows of blocks. Fed the data a piece at a time, so no more than the
// headers need be read.
class JpegHeader {
public:
    // Takes the next `length` bytes; false once it has read as far as it needs (the first scan,
    // or something libjpeg refuses before it decodes anything).
    bool Feed(const unsigned char* data, size_t length);
    // The bytes libjpeg keeps for the whole picture, from what has been fed; 0 when it keeps no
    // more than a few rows, or refuses the data before it allocates.
    int64_t WholePictureBytes() const;

private:
    enum class State { Start, Soi, Marker, Code, Length, Body, Done };
    void Take(unsigned char byte);
    void EndSegment();

    State state = State::Start;
    unsigned char code = 0;
    int lengthBytes = 0;
    size_t length = 0;
    std::string body;  // of the segment being read, kept for a frame or scan header
    // From the frame header: the picture's size and each component's sampling factors.
    bool progressive = false;
    int64_t width = 0;
    int64_t height = 0;
    std::string sampling;
    bool scanned = false;  // its first scan header read
    bool multiScan = false;
};

// Throws PictureTooLarge when libjpeg would keep more than the picture budget for the JPEG that
// `header` has read.
void CheckJpegDecoding(const JpegHeader& header);

// The picture size a JPEG 2000 file or codestream declares (its image header box and its SIZ
// marker: the larger of each side); false when `data` declares none.
bool JpxDeclaredSize(const unsigned char* data, size_t length, int64_t& width, int64_t& height);

}  // namespace mu
