#include "app/text_util.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `text[pos]` (pos < end). An ill-formed sequence yields
// U+FFFD and consumes its longest valid prefix (at least one byte), the usual replacement rule.
uint32_t DecodeUtf8(const unsigned char* text, size_t end, size_t& pos)
{
    const unsigned char lead = text[pos++];
    if (lead < 0x80)
        return lead;

    int trail;
    uint32_t c;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the first trail byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }

    for (int i = 0; i < trail; ++i) {
        if (pos >= end)
            return kReplacement;
        const unsigned char byte = text[pos];
        if (byte < low || byte > high)
            return kReplacement;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (byte & 0x3F);
        ++pos;
    }
    return c;
}

}  // namespace

std::string UnixTimeString()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    return std::to_string(seconds);
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string::npos)
            break;
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::wstring TrimString(const std::wstring& text, const std::wstring& set)
{
    const size_t last = text.find_last_not_of(set);
    if (last == std::wstring::npos)
        return std::wstring();
    const size_t first = text.find_first_not_of(set);
    return text.substr(first, last - first + 1);
}

namespace {

// Calls `sink` with each character of `text` up to its first NUL: a UTF-16 pair that reached a
// wide string as one character, a lone surrogate or a value past Unicode as U+FFFD.
template <typename Sink>
void ForEachCharacter(const std::wstring& text, Sink&& sink)
{
    const size_t end = std::min(text.find(L'\0'), text.size());
    for (size_t i = 0; i < end; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (IsHighSurrogate(c) && i + 1 < end && IsLowSurrogate(static_cast<uint32_t>(text[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        sink(c);
    }
}

size_t Utf8Length(uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

std::string WideToUtf8(const std::wstring& text)
{
    // Sized exactly first, so the text is written into one buffer that never grows: no partial
    // copy of it (a password, say) is left in freed memory.
    size_t length = 0;
    ForEachCharacter(text, [&length](uint32_t c) { length += Utf8Length(c); });
    std::string out;
    out.reserve(length);
    ForEachCharacter(text, [&out](uint32_t c) { AppendUtf8(out, c); });
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    const size_t end = std::min(text.find('\0'), text.size());
    out.reserve(end);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t pos = 0;
    while (pos < end)
        out += static_cast<wchar_t>(DecodeUtf8(bytes, end, pos));
    return out;
}

// The narrow encoding of a Linux desktop is UTF-8.
std::string WideToAnsi(const std::wstring& text)
{
    return WideToUtf8(text);
}

std::wstring AnsiToWide(const std::string& text)
{
    return Utf8ToWide(text);
}
