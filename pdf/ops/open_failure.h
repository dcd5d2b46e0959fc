#pragma once
// Why a file the user added cannot be counted, in the words the user is told.

#include <string>

enum class PdfOpenFailure {
    Unreadable,      // missing, unreadable or damaged beyond repair
    NotPdf,          // no PDF header near the start: another kind of file named .pdf
    PasswordLocked,  // a PDF that opens only with a password other than the empty one
};

// Looks at the file again after it failed to open. Never throws; any thread.
PdfOpenFailure DiagnosePdfOpenFailure(const std::wstring& path);

// The notice for each failure: the locked text names the card that removes a password.
std::wstring PdfOpenFailureText(PdfOpenFailure failure);

// `text` followed, on a line of its own, by "文件：" and the file's path: how a notice about one
// of the files the user gave names it.
std::wstring NameTheFile(const std::wstring& text, const std::wstring& path);
