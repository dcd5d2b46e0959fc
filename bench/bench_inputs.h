#pragma once
// Generated benchmark inputs: PDFs of text and pictures, the same for every run.

#include <string>

// Writes `pageCount` A4 pages of Helvetica text, each with one of eight pictures (shared between
// pages); `seed` varies the text and pictures between documents. Throws mu::Error.
void WriteTextAndImagePdf(const std::string& path, int pageCount, unsigned seed);

// Writes `pageCount` A4 pages that each draw a line of text of their own and list a square
// annotation of their own; with `sharedAppearance` the annotations' appearance is one stream for
// all of them, else each has its own (alike). Throws mu::Error.
void WriteAnnotatedPdf(const std::string& path, int pageCount, bool sharedAppearance);
