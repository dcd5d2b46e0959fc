#pragma once
// Counting the pages of a file the user adds to a tool window.

#include <functional>
#include <string>

// Shows the user a notice (title, text); installed by the window layer, which owns the boxes.
using PdfOpenFailureNotifier =
    std::function<void(const std::wstring& title, const std::wstring& text)>;

// Installs the notice PdfGetPageCount shows for a file it cannot open; an empty function (the
// default) shows nothing. Any thread; the notifier runs on the thread that counts.
void SetPdfOpenFailureNotifier(PdfOpenFailureNotifier notifier);

// The page count of a PDF or image file. 0 when the file cannot be used, after showing one
// notice titled "提示" that says why (see open_failure.h: damaged or missing, not a PDF, locked
// with a password; or a document without pages) and names the file (NameTheFile) through the
// notifier, and waiting for it to return. Never throws; UI thread (the notifier may open a
// modal box).
int PdfGetPageCount(const std::wstring& path);
