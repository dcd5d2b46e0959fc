#pragma once
// Streams without data under AES. MuPDF 1.21 writes such a stream, encrypted with AES, with the
// /Length its encryption would have (32) and no bytes after it: readers take the text that
// follows for its data, and a page whose content stream was empty runs that text as its content.
// Everything here throws mu::Error; calling thread only.

#include "pdf/mu/handles.h"

// When `options` write `document` encrypted with AES (anew, or keeping an AES encryption), puts
// a deflated nothing in front of the data and the filters of each stream that has no data, in
// memory: it decodes to what it did, and its encryption is written whole.
void FillEmptyStreamsForAes(const mu::PdfDocument& document, const pdf_write_options& options);
