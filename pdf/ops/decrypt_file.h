#pragma once
// Removing the password protection of a PDF.

#include <string>

// Writes `output` as a copy of `input` without encryption. A protected input is opened with
// `password` (UTF-8; user or owner password); an input without protection is simply saved again.
// False when the password does not open the input, when the input cannot be opened or is not a
// PDF, when `output` is the input, or when the save fails; `output` is then left as it was. The
// password is never logged. Never throws; UI thread or worker.
bool PdfDecryptFile(const std::wstring& input, const std::wstring& output, const std::string& password);
