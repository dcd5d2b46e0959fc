#pragma once
// Page pictures as PNG files, encoded for speed: the same pixels MuPDF's own PNG writer stores,
// compressed at zlib's fastest level, which is where most of a page picture's time went.

#include <string>

#include "pdf/mu/handles.h"

// Writes an 8-bit grey or RGB pixmap (with or without alpha) to `utf8Path`, replacing the file.
// Throws std::runtime_error when the file cannot be written or the pixmap has another layout.
void SavePixmapAsPng(const mu::Pixmap& pixmap, const std::string& utf8Path);
