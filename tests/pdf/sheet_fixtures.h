#pragma once
// Fixtures for pages shown on sheets: PDFs whose pages tell their number by colour, a page with
// annotations that print and do not print, and ways to read rendered sheets back.

#include <string>

#include "pdf_test_support.h"

namespace sheettest {

// `count` pages of `width` x `height` points numbered first, first + 1, ...; page n is filled
// with red = 20 n, green = 0, blue = 255 - 20 n (n up to 12).
std::string NumberedPdf(int count, int first = 1, int width = 300, int height = 400);

// One 400 x 400 page (white, or with `withContents` a black square 100..200 x 100..200 from the
// bottom left) carrying two square annotations with appearances: a green one at 250..350 x
// 250..350 that prints (/F 4) and a blue one at 50..150 x 250..350 that does not (/F 0).
std::string AnnotatedPdf(bool withContents);

// The page number a rendered pixel's colour tells; 0 for white, -1 for any other colour.
int NumberAt(const pdftest::Picture& picture, int x, int y);

// The entry `name` of the page dictionary's own /Resources /XObject, or null.
pdf_obj* PageXObject(pdf_obj* page, const char* name);

// Image XObjects among the objects of a PDF file.
int CountImageObjects(const std::wstring& path);

}  // namespace sheettest
