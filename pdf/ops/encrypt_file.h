#pragma once
// Protecting a PDF with a password.

#include <string>

// The longest password a PDF's password field holds, in bytes (the field keeps a closing zero).
constexpr size_t kMaxPdfPasswordBytes = 127;

// Writes `output` as a copy of `input` encrypted with AES-256, opened only by `password` (UTF-8
// bytes, what AES-256 readers expect): it is both the user and the owner password, so no other
// password, the empty one included, opens the copy. False for an empty password or one longer
// than kMaxPdfPasswordBytes (never cut: the user would be locked out), an input that cannot be
// opened, is not a PDF or needs a password, an `output` that is the input, or a failed save;
// `output` is then left as it was. The password is never logged. Never throws; UI thread or
// worker.
bool PdfEncryptFile(const std::wstring& input, const std::wstring& output, const std::string& password);
