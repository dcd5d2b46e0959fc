#pragma once
// Counting the pages of a PDF that is locked with a password, for the tool that removes it.

#include <string>

// For a PDF that needs a password (the empty one does not open it): its page count as far as it
// can be read before the password is given, 0 when the page tree cannot be read without it.
// -1 for any other file (no PDF, not protected, cannot be opened): the caller counts it the
// usual way. Shows nothing; never throws; any thread.
int PdfGetLockedPageCount(const std::wstring& path);
