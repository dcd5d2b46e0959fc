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
// A numbered PDF that opens only with `userPassword` (AES-256).
void WriteLockedPdf(const std::wstring& path, int pageCount, const std::string& userPassword);
// A plain white PNG of `width` x `height` pixels.
void WritePng(const std::wstring& path, int width, int height);
// Any bytes.
void WriteBytes(const std::wstring& path, const std::string& bytes);

// Pages of a document; -1 when it cannot be opened.
int CountPages(const std::wstring& path);
// The source page number that page `index` (0-based) of a numbered PDF (or a copy of its pages)
// shows, told by its width; -1 when it cannot be read.
int PageNumberBySize(const std::wstring& path, int index);
// The same told by the colour in the middle of the rendered page.
int PageNumberByColour(const std::wstring& path, int index);

// The source page number of every page of a document made from a numbered PDF, told by size;
// -1 for a page whose colour tells another number. Empty when it cannot be opened.
std::vector<int> SourcePages(const std::wstring& path);

}  // namespace uitest
