#include "pdf/layer/pdf_strings.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "app/text_util.h"

std::string EscapeNameString(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // The cast makes the test work whether char is signed or not; a signed char would hold
        // 0xDC as a negative value.
        if (static_cast<unsigned char>(c) == 0xDC)
            escaped += "\\0x220";
        else
            escaped += c;
    }
    return escaped;
}

mu::Buffer PrintPdfObject(pdf_obj* object) {
    mu::Buffer buffer = mu::Own(fz_new_buffer, static_cast<size_t>(512));
    {
        const mu::Output output = mu::Own(fz_new_output_with_buffer, buffer.get());
        mu::Call(pdf_print_obj, output.get(), object, 1, 0);
        mu::Call(fz_close_output, output.get());
    }
    mu::Call(fz_terminate_buffer, buffer.get());
    return buffer;
}

std::string PdfBufferToString(const mu::Buffer& buffer) {
    if (!buffer)
        return "";
    return UnescapeUnicode(mu::Call(fz_string_from_buffer, buffer.get()), "strict");
}

std::string UnescapeUnicode(const std::string& text, const std::string& mode) {
    std::string output;
    std::string escape;
    bool inEscape = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inEscape) {
            // Only a backslash followed by u or U opens an escape; any other backslash, including
            // one at the very end, is copied as it is.
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
                inEscape = true;
                escape.assign(1, '\\');
            } else {
                output += c;
            }
            continue;
        }
        escape += c;
        if ((escape.size() == 6 && escape[1] == 'u') || (escape.size() == 10 && escape[1] == 'U')) {
            output += ParseUnicodeEscape(escape);
            inEscape = false;
        }
    }
    if (inEscape) {
        if (mode == "strict")
            throw std::invalid_argument("Incomplete escape sequence.");
        output += escape;
    }
    return output;
}

std::string ParseUnicodeEscape(const std::string& escape) {
    const bool shortForm = escape.size() == 6 && escape.compare(0, 2, "\\u") == 0;
    const bool longForm = escape.size() == 10 && escape.compare(0, 2, "\\U") == 0;
    if (!shortForm && !longForm)
        return "";
    unsigned long value = 0;
    for (size_t i = 2; i < escape.size(); ++i) {
        const char c = escape[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    if (value == 0)
        return std::string(1, '\0');
    // Values beyond Unicode (only \U can give them) cannot be one character: U+FFFD instead.
    if (value > 0x10FFFF)
        value = 0xFFFD;
    return WideToUtf8(std::wstring(1, static_cast<wchar_t>(value)));
}

std::string FormatDouble(double value) {
    // Rounding to float first lets to_chars give the shortest fixed text that reads back as that
    // float, so 0.1 + 0.2 in double gives "0.3".
    const float number = static_cast<float>(value);
    // Negative zero compares equal to 0 and also gives "0".
    if (!std::isfinite(number) || number == 0)
        return "0";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), number, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0";
    return std::string(text, result.ptr);
}

std::string FormatNumberList(const std::vector<double>& numbers, const std::string& /*format*/) {
    std::string text;
    for (const double number : numbers) {
        if (!text.empty())
            text += ' ';
        text += FormatDouble(number);
    }
    return text;
}
