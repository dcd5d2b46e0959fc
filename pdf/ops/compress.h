#pragma once
// Rewriting a PDF smaller: unused objects dropped, duplicates merged, content cleaned and every
// stream compressed.

#include <string>

// Writes `output` as `input` re-saved with garbage collection, de-duplication, content cleaning
// and compression. An input protected by an owner password keeps its protection (its objects
// are then not renumbered or merged: MuPDF 1.21 loses the encryption when it does). When the
// re-saved file would not be smaller, `output` is a copy of `input`, unless the input's page
// tree had to be rebuilt; a written file is checked as SavePdf checks it. False when the input cannot
// be opened, needs a password or has no page, when `output` is the input, or when the output cannot be
// written; `output` is then left as it was. Never throws; UI thread or worker.
bool PdfCompress(const std::wstring& input, const std::wstring& output);
