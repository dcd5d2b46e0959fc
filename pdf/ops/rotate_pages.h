#pragma once
// Turning every page of a PDF.

#include <string>

// Writes `output` with every page of `input` drawn turned clockwise by `quarterTurns` (any
// integer, taken modulo 4; 1 = 90°), each new page upright and as large as the turned page.
// False when the input cannot be opened, needs a password, has no pages or a page without
// area, when `output` is the input, or when the output cannot be written; `output` is then
// left as it was. Never throws; UI thread or worker.
bool PdfRotatePages(const std::wstring& input, const std::wstring& output, int quarterTurns);
