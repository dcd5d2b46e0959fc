#pragma once
// What the operations that redraw pages through a document writer share: the quarter-turn
// matrix and the writing of one page. Throws mu::Error.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"
#include "pdf/ops/pending_file.h"

// Any count of clockwise quarter turns as 0..3 (-1 becomes 3, 5 becomes 1).
int NormalizeQuarterTurns(int quarterTurns);

// Turns a page with bounds `box` clockwise by `quarterTurns` (0..3) about its centre and moves
// it back so its top-left corner stays where it was.
fz_matrix TurnMatrix(fz_rect box, int quarterTurns);

// Draws `page` through `matrix` onto a new page of the writer whose box is `box`.
void WritePage(const mu::DocumentWriter& writer, const mu::Page& page, fz_rect box,
               fz_matrix matrix);

// Draws `page` turned by `quarterTurns` (0..3) onto a new page exactly as large as the result.
void WriteTurnedPage(const mu::DocumentWriter& writer, const mu::Page& page, int quarterTurns);

// A PDF document writer on the pending file's output that compresses streams and stores
// identical objects (the fonts and images every redrawn page repeats) once.
mu::DocumentWriter OpenPdfWriter(PendingFile& file);

// Writes a new PDF at `output`, made from the files `sources`, through a document writer:
// `draw(writer)` adds the pages and returns how many, then the writer is closed, the written file
// checked (CheckWrittenPdf: those pages, run with no more trouble than drawing them met) and moved
// into place (see PendingFile).
template <typename Draw>
void WriteRedrawnPdf(const std::wstring& output, const std::vector<std::wstring>& sources, Draw&& draw) {
    PendingFile file(output, sources);
    WrittenPdfExpectation expected;
    {
        MuPdfTrouble trouble;
        mu::DocumentWriter writer = OpenPdfWriter(file);
        expected.pageCount = draw(writer);
        mu::Call(fz_close_document_writer, writer.get());
        writer.Reset();
        expected.allowedErrors.assign(SampledPages(expected.pageCount).size(), trouble.Count());
    }
    CheckWrittenPdf(file, expected);
    file.Commit();
}
