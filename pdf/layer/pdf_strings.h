#pragma once
// Texts of the object-level layer: escaped names, printed PDF objects and numbers written into
// content streams. Pure functions on the calling thread.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"

// Every byte 0xDC becomes the six characters "\0x220"; other bytes are copied. Never throws.
std::string EscapeNameString(const std::string& text);

// `object` printed in PDF syntax, compact ("/Type/OCG"). Throws mu::Error.
mu::Buffer PrintPdfObject(pdf_obj* object);
// The buffer's text with \uXXXX and \UXXXXXXXX escapes decoded ("strict"); empty for no buffer.
// Throws std::invalid_argument("Incomplete escape sequence.").
std::string PdfBufferToString(const mu::Buffer& buffer);
// Decodes \uXXXX and \UXXXXXXXX escapes; an escape cut off at the end raises
// std::invalid_argument("Incomplete escape sequence.") in mode "strict" and is kept otherwise.
std::string UnescapeUnicode(const std::string& text, const std::string& mode);
// One escape (backslash, u and 4 digits, or backslash, U and 8 digits) as the UTF-8 text of its
// value (hex digits read up to the first other character; none read gives U+0000); "" for
// anything else. Never throws.
std::string ParseUnicodeEscape(const std::string& escape);

// A number as content streams want it: C locale, never an exponent, the shortest form that
// reads back as a float, a leading zero ("0.5"), whole numbers without decimals ("11"),
// "0" for zero and for what is not finite. Never throws.
std::string FormatDouble(double value);
// The numbers formatted with FormatDouble, joined by single blanks; "" for none. `format` is
// the printf-style name of that form ("%g"), the only one the layer writes. Never throws.
std::string FormatNumberList(const std::vector<double>& numbers, const std::string& format);
