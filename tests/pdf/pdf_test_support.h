#pragma once
// Fixtures made in code for the PDF tests: documents with coloured corner squares, images in
// the four accepted formats, a scratch folder, and pictures of rendered pages to sample.

#include <optional>
#include <string>
#include <vector>

#include "pdf/mu/handles.h"

namespace pdftest {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path; }
    // Path() + "/" + name.
    std::wstring File(const std::wstring& name) const;
    // Names of the entries, sorted.
    std::vector<std::wstring> List() const;

private:
    std::wstring path;
};

// Names of the entries of a folder, sorted; empty when it does not exist.
std::vector<std::wstring> ListFolder(const std::wstring& path);

// One page of a corner fixture. Squares of side `square` sit in the corners of the MediaBox:
// red top-left, green top-right, blue bottom-left, black bottom-right; the rest is white.
struct FixturePage {
    fz_rect mediaBox = {0, 0, 595, 842};
    int rotate = 0;
    float square = 60;
};

// A page of `width` x `height` points at the origin.
FixturePage SizedPage(float width, float height);

struct Encryption {
    std::string userPassword;
    std::string ownerPassword;
};

void WriteCornerPdf(const std::wstring& path, const std::vector<FixturePage>& pages,
                    const std::optional<Encryption>& encryption = std::nullopt);
// `pageCount` pages of 200 x 200 points that all draw one image XObject "/Im0".
void WriteSharedImagePdf(const std::wstring& path, int pageCount);
// A PDF whose page tree holds no page.
void WriteEmptyPdf(const std::wstring& path);
// A PDF of `pages` pages (page p is 190 + 10 p points wide) whose page tree claims
// `claimedCount` pages in its root's /Count; with `nested`, the pages hang below one more
// /Pages node that makes the same claim. Written by hand, with a correct cross-reference table.
void WriteLyingPageTreePdf(const std::wstring& path, int pages, const std::string& claimedCount,
                           bool nested = false);

// Plain-colour images.
void WritePng(const std::wstring& path, int width, int height, unsigned rgb);
void WriteJpeg(const std::wstring& path, int width, int height, unsigned rgb);
void WriteBmp(const std::wstring& path, int width, int height, unsigned rgb);
void WriteGif(const std::wstring& path, int width, int height, unsigned rgb);
void WriteText(const std::wstring& path, const std::string& text);
std::string ReadBytes(const std::wstring& path);
// One PNG chunk: its length, `type`, `data` and the checksum, for pictures written byte by byte.
std::string PngChunk(const std::string& type, const std::string& data);

enum class Shade { White, Red, Green, Blue, Black, Other };
const char* ShadeName(Shade shade);

// RGB pixels of a rendered page or a decoded picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Shade At(int x, int y) const;
};

// The pixels of `picture` that are `shade`.
int CountShade(const Picture& picture, Shade shade);

// The pixels of `picture` inside the rectangle, as a picture of its own.
Picture Cut(const Picture& picture, int x, int y, int width, int height);
// `picture` turned a quarter clockwise.
Picture TurnedClockwise(const Picture& picture);
// Pixels that differ by more than `tolerance` (a rounding step by default) in some channel; every
// pixel of both when their sizes differ.
int DifferentPixels(const Picture& a, const Picture& b, int tolerance = 8);

// Page `index` of a document rendered at `zoom` pixels per point.
Picture RenderPage(const std::wstring& path, int index, float zoom = 1);
Picture RenderPage(const mu::Document& document, int index, float zoom = 1);
// Page `index` drawn through `matrix` (from the page as shown, in points, to pixels).
Picture RenderPageThrough(const mu::Document& document, int index, fz_matrix matrix);
// A PNG (or any image MuPDF decodes) as pixels.
Picture LoadPicture(const std::wstring& path);
// Page bounds in points as MuPDF shows the page.
fz_rect PageBounds(const std::wstring& path, int index);
int PageCount(const std::wstring& path);

// Opens a document as it is and, when it needs a password, gives it `password`; a password that
// does not open it is a test failure.
mu::Document OpenWith(const std::wstring& path, const std::string& password);

// What a reader learns of a PDF's protection before any password.
struct Lock {
    bool needsPassword = false;
    std::string method;  // as MuPDF names it ("RC4", "AES"); empty without encryption
    int revision = 0;
};
Lock ReadLock(const std::wstring& path);

// pdf_authenticate_password's answer on a fresh opening: 0 shut, bit 2 user, bit 4 owner.
int OpensWith(const std::wstring& path, const std::string& password);

}  // namespace pdftest
