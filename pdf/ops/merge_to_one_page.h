#pragma once
// Several pages per sheet: the pages of PDFs and images laid out in a grid of equal cells on
// sheets of one paper size.

#include <string>
#include <vector>

#include "app/static_tables.h"
#include "pdf/ops/progress.h"

// What the several-pages-per-sheet window asks for.
struct NUpOptions {
    int orientation = 2;               // 2 portrait, anything else landscape
    const PaperSize* paper = nullptr;  // not owned; only widthMm and heightMm are read
    int rows = 1;                      // cells per column of a sheet
    int cols = 1;                      // cells per row of a sheet
    ProgressCallback progress;         // (total pages, pages placed); may be empty
};

// The sheet size in points: the paper's millimetres rounded to whole points, width and height
// exchanged for landscape. {0, 0} without a paper.
struct SheetSize {
    int width = 0;
    int height = 0;
};
SheetSize NUpSheetSize(const NUpOptions& options);

// Writes `output` with every page of `inputs` (PDFs, and images as one page each, in list order)
// drawn into the next cell of a rows x cols grid, filled row by row from the top left, each page
// scaled to fit its cell and centred; a new sheet starts whenever one is full, also across
// inputs. False, with `output` left as it was, for no input, a grid below 1 x 1, no paper, an
// input that cannot be read or needs a password, a picture over the picture budget
// (PictureFitsBudget), `output` equal to an input, or a failed write.
// Never throws; UI thread or worker.
bool PdfMergeToOnePage(const std::vector<std::wstring>& inputs, const std::wstring& output,
                       NUpOptions options);
