#pragma once
// Concatenating PDF files.

#include <string>
#include <vector>

#include "pdf/ops/progress.h"

// Writes `output` with the pages of every input PDF, input by input, page by page. Reports
// (total pages, 0) and then (total, pages copied) after each page through `progress`. Objects
// shared by several pages of one input (fonts, images) are copied once. False for fewer than two
// inputs (nothing touched), an input that cannot be opened, is not a PDF or needs a password, no
// pages at all, an `output` that is one of the inputs, or a failed save; `output` is then left as
// it was. Never throws; worker thread (or any thread; progress is called on that thread).
bool PdfMergeFiles(ProgressCallback progress, const std::vector<std::wstring>& inputs,
                   const std::wstring& output);
