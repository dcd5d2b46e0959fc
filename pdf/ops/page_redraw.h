#pragma once
// What the operations that redraw pages into a new PDF share: the quarter-turn matrix and the
// writing of one page. Throws mu::Error.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"
#include "pdf/ops/pending_file.h"

// Any count of clockwise quarter turns as 0..3 (-1 becomes 3, 5 becomes 1).
int NormalizeQuarterTurns(int quarterTurns);

// Turns a page with bounds `box` clockwise by `quarterTurns` (0..3) about its centre and moves
// it back so its top-left corner stays where it was.
fz_matrix TurnMatrix(fz_rect box, int quarterTurns);

// Draws `page` through `matrix` onto a new last page of `target` whose MediaBox is `box`.
void WritePage(const mu::PdfDocument& target, const mu::Page& page, fz_rect box, fz_matrix matrix);

// Draws `page` turned by `quarterTurns` (0..3) onto a new page exactly as large as the result.
void WriteTurnedPage(const mu::PdfDocument& target, const mu::Page& page, int quarterTurns);

// Writes the redrawn `document` into the pending file's output: streams compressed, and
// identical objects (the fonts and images every redrawn page repeats) stored once.
void SaveRedrawnPdf(const mu::PdfDocument& document, PendingFile& file);

// Writes a new PDF at `output`, made from the files `sources`: `draw(target)` adds the pages to a
// new document and returns how many, then the document is saved (SaveRedrawnPdf), the written
// file checked (CheckWrittenPdf: those pages, run with no more trouble than drawing them met) and
// moved into place (see PendingFile).
template <typename Draw>
void WriteRedrawnPdf(const std::wstring& output, const std::vector<std::wstring>& sources, Draw&& draw) {
    PendingFile file(output, sources);
    WrittenPdfExpectation expected;
    {
        MuPdfTrouble trouble;
        const mu::PdfDocument target = mu::Own(pdf_create_document);
        expected.pageCount = draw(target);
        SaveRedrawnPdf(target, file);
        expected.allowedErrors.assign(SampledPages(expected.pageCount).size(), trouble.Count());
    }
    CheckWrittenPdf(file, expected);
    file.Commit();
}
