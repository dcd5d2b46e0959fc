#pragma once
// What the operations that redraw pages into a new PDF share: the quarter-turn matrix, the
// writing of one page and of the whole file. Throws mu::Error.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"
#include "pdf/ops/pending_file.h"

// Any count of clockwise quarter turns as 0..3 (-1 becomes 3, 5 becomes 1).
int NormalizeQuarterTurns(int quarterTurns);

// Turns a page with bounds `box` clockwise by `quarterTurns` (0..3) about its centre and moves
// it back so its top-left corner stays where it was.
fz_matrix TurnMatrix(fz_rect box, int quarterTurns);

// Writes the pages of a new document, each made from a page of a source document. What the
// source documents' pages share (fonts, images) is copied once per source document.
class PageRedrawer {
public:
    explicit PageRedrawer(const mu::PdfDocument& target);

    // Adds a new last page whose MediaBox is `box`, showing `page` through `matrix` (from the page
    // as MuPDF shows it, y down, to the new page, as fz_run_page takes it). A PDF page brings its
    // own content as a form XObject clipped to the box, the appearances of the annotations MuPDF
    // shows drawn over it, so whatever it draws comes out as it is; nothing of its document but
    // what it draws comes along. Any other page (a picture) is drawn through MuPDF's PDF device.
    // Either way the page is run once: a page MuPDF cannot run fails here.
    void WritePage(const mu::Page& page, fz_rect box, fz_matrix matrix);
    // Shows `page` turned by `quarterTurns` (0..3) on a new page exactly as large as the result.
    void WriteTurnedPage(const mu::Page& page, int quarterTurns);
    // Carries over which optional content of the sources is hidden: their pages' content comes
    // with its layers, and a layer the source hides stays hidden. Once, after the last page.
    void Finish();
    // The errors MuPDF recovered from running the pages written so far, which running their
    // copies meets again.
    int Errors() const { return errors; }

private:
    struct Source {
        mu::PdfDocument document;
        mu::GraftMap map;
    };
    pdf_graft_map* MapFor(pdf_document* document);
    void WritePdfPage(pdf_page* page, fz_rect box, fz_matrix matrix);

    mu::PdfDocument target;
    std::vector<Source> sources;
    int errors = 0;
};

// Writes the redrawn `document` into the pending file's output: streams compressed, and
// identical objects (the fonts and images every redrawn page repeats) stored once.
void SaveRedrawnPdf(const mu::PdfDocument& document, PendingFile& file);

// Writes a new PDF at `output`, made from the files `sources`: `draw(redrawer)` adds the pages to
// a new document and returns how many, then the document is saved (SaveRedrawnPdf), the written
// file checked (CheckWrittenPdf: those pages, run with no more trouble than drawing them met) and
// moved into place (see PendingFile).
template <typename Draw>
void WriteRedrawnPdf(const std::wstring& output, const std::vector<std::wstring>& sources,
                     Draw&& draw) {
    PendingFile file(output, sources);
    WrittenPdfExpectation expected;
    {
        MuPdfTrouble trouble;
        const mu::PdfDocument target = mu::Own(pdf_create_document);
        PageRedrawer redrawer(target);
        expected.pageCount = draw(redrawer);
        redrawer.Finish();
        SaveRedrawnPdf(target, file);
        expected.allowedErrors.assign(SampledPages(expected.pageCount).size(), trouble.Count() + redrawer.Errors());
    }
    CheckWrittenPdf(file, expected);
    file.Commit();
}
