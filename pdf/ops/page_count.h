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

// The page count of a PDF or image file. 0 when the file cannot be opened or read (also for a
// PDF locked with a password), after showing "文件打开失败，请检查文件是否正确！" titled "提示"
// through the notifier and waiting for it to return; 0 without a notice for a file that opens
// but has no pages. Never throws; UI thread (the notifier may open a modal box).
int PdfGetPageCount(const std::wstring& path);
