#pragma once
// Page pictures as PNG files, encoded for speed: the same pixels MuPDF's own PNG writer stores,
// compressed at zlib's fastest level, which is where most of a page picture's time went.

#include "pdf/mu/handles.h"

// Writes an 8-bit grey or RGB pixmap (with or without alpha) as a PNG to `output`. Throws
// std::runtime_error when it cannot be written or the pixmap has another layout.
void SavePixmapAsPng(const mu::Pixmap& pixmap, fz_output* output);
