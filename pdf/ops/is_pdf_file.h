#pragma once
// Whether a path names a PDF, by its extension alone.

#include <string>

// True when the text after the path's last "." is "pdf" in any letter case ("a.PDF"); false
// without a dot, for "x.pdfa", and when the last dot sits in a folder name. Never fails; any thread.
bool IsPdfFile(const std::wstring& path);
