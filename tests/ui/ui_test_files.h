#pragma once
// Files made in code for the window tests: PDFs whose pages tell which source page they are,
// small pictures, and ways to read both back.

#include <string>
#include <vector>

namespace uitest {

// A PDF of `pageCount` pages. Page p (1-based) is (100 + p) x 100 points and filled with the
// colour red = 20 * p, green = 0, blue = 255 - 20 * p, so a copy of it can be recognised by its
// size or its colour.
void WriteNumberedPdf(const std::wstring& path, int pageCount);
// A complete PDF (header, numbered objects, cross-reference table, trailer) from object bodies:
// object i + 1 is objects[i], object 1 the catalogue.
void WritePdfObjects(const std::wstring& path, const std::vector<std::string>& objects);
// A numbered PDF that opens only with `userPassword` (AES-256).
void WriteLockedPdf(const std::wstring& path, int pageCount, const std::string& userPassword);
// A plain white PNG of `width` x `height` pixels.
void WritePng(const std::wstring& path, int width, int height);
// A 24-bit BMP of `width` x `height` pixels: its left half red, its right half blue.
void WriteHalvesBmp(const std::wstring& path, int width, int height);
// The names of a folder's entries, sorted.
std::vector<std::string> FileNamesIn(const std::wstring& folder);
// Any bytes.
void WriteBytes(const std::wstring& path, const std::string& bytes);

// Pages of a document; -1 when it cannot be opened.
int CountPages(const std::wstring& path);
// The size of every page in points, as shown; empty when the document cannot be opened.
struct PageSize {
    float width = 0;
    float height = 0;
};
std::vector<PageSize> PageSizes(const std::wstring& path);
// The colour (0xRRGGBB) of page `index` of a document or picture, rendered, at the point that
// lies the fractions `fx`, `fy` of its width and height from its top-left corner; 0xFFFFFFFF when
// it cannot be read.
unsigned ColourAt(const std::wstring& path, int index, float fx, float fy);
// The source page number that page `index` (0-based) of a numbered PDF (or a copy of its pages)
// shows, told by its width; -1 when it cannot be read.
int PageNumberBySize(const std::wstring& path, int index);
// The same told by the colour in the middle of the rendered page.
int PageNumberByColour(const std::wstring& path, int index);

// The source page number of every page of a document made from a numbered PDF, told by size;
// -1 for a page whose colour tells another number. Empty when it cannot be opened.
std::vector<int> SourcePages(const std::wstring& path);

}  // namespace uitest
