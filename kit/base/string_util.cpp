/*
 * Converts between UTF-8 and wide strings, treating each wchar_t as one code point. It also trims
 * blanks, splits text and lower-cases ASCII letters, and parses decimal integers, doubles, bools
 * and comma lists into margins, sizes and rectangles. The parsers trim their text and write to
 * their output only on success, so a failed parse leaves the caller's value as it was.
 * ParseMargin, ParseSize and ParseRect are built on ParseIntList, which uses Split and ParseInt.
 */
#include "kit/base/string_util.h"


namespace ui::StringUtil {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Values above U+10FFFF and surrogate values are written as U+FFFD. The byte count follows the
// value's range, so U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    // Each wchar_t is encoded by itself, so a surrogate value held in a wchar_t becomes U+FFFD
    // instead of being joined with its partner.
    for (wchar_t wc : text) AppendUtf8(out, static_cast<char32_t>(wc));
    return out;
}

std::wstring FromUtf8(std::string_view text) {
    // The smallest code point each sequence length may carry. A longer-than-needed form decodes
    // below this minimum and is rejected; for example, C0 80 decodes to 0, which is below 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t c = b;
        // The lead byte sets how many continuation bytes follow and supplies its payload bits. A
        // stray continuation byte, or a byte of 0xF8 or above, gives U+FFFD.
        if (b >= 0x80) {
            if ((b & 0xE0) == 0xC0) {
                extra = 1;
                c = b & 0x1F;
            } else if ((b & 0xF0) == 0xE0) {
                extra = 2;
                c = b & 0x0F;
            } else if ((b & 0xF8) == 0xF0) {
                extra = 3;
                c = b & 0x07;
            } else {
                out.push_back(static_cast<wchar_t>(kReplacement));
                ++i;
                continue;
            }
        }
        // All continuation bytes must lie inside the text. On any failure only the lead byte is
        // consumed, so the bytes after it are read again as fresh sequences.
        bool ok = i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const unsigned char cb = static_cast<unsigned char>(text[i + k]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        // Lead bytes F5 to F7 can produce values above 0x10FFFF, so the upper bound is checked
        // here.
        if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += extra + 1;
    }
    return out;
}

std::wstring Trim(std::wstring_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::wstring(text.substr(b, e - b));
}

// Each byte is widened by itself. Bytes of multi-byte UTF-8 sequences are never blanks, so they
// are kept.
std::string Trim(std::string_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(static_cast<wchar_t>(text[b]))) ++b;
    while (e > b && IsBlank(static_cast<wchar_t>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

// Always returns at least one piece. An empty text gives one empty piece, and "a,,b" gives three
// pieces.
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(separator, start);
        if (pos == std::wstring_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return pieces;
}

std::wstring ToLowerAscii(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

namespace {

// Where the digits start after an optional sign.
size_t SkipSign(const std::wstring& t, bool& negative) {
    // A sign with nothing after it still returns 1, so ParseInt's length check rejects a lone "+"
    // or "-".
    negative = !t.empty() && t[0] == L'-';
    return !t.empty() && (t[0] == L'+' || t[0] == L'-') ? 1 : 0;
}

}  // namespace

// Digits are added up in a long long. Values up to 2147483648 are allowed during the loop, so that
// "-2147483648" can be read. A positive "2147483648" passes the loop but fails the range check
// after the sign is applied.
bool ParseInt(std::wstring_view text, int& value) {
    const std::wstring t = Trim(text);
    bool negative = false;
    size_t i = SkipSign(t, negative);
    if (i >= t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < L'0' || t[i] > L'9') return false;
        v = v * 10 + (t[i] - L'0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = static_cast<int>(v);
    return true;
}

// Accepts "5." and ".5" but not "." on its own, because at least one digit is required. Exponents
// are not read. Fraction digits are added with a scale that shrinks tenfold at each digit.
bool ParseDouble(std::wstring_view text, double& value) {
    const std::wstring t = Trim(text);
    bool negative = false;
    size_t i = SkipSign(t, negative);
    double v = 0;
    bool digits = false;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        v = v * 10 + (t[i] - L'0');
        digits = true;
    }
    if (i < t.size() && t[i] == L'.') {
        double scale = 0.1;
        for (++i; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
            v += (t[i] - L'0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    // Any character left over, such as a second '.', makes the text invalid.
    if (!digits || i != t.size()) return false;
    value = negative ? -v : v;
    return true;
}

bool ParseBool(std::wstring_view text, bool& value) {
    const std::wstring t = ToLowerAscii(Trim(text));
    if (t == L"true" || t == L"1") {
        value = true;
        return true;
    }
    if (t == L"false" || t == L"0") {
        value = false;
        return true;
    }
    return false;
}

// The number of pieces is checked before any piece is parsed. Values go into a temporary vector,
// so `values` stays as it was on failure. Blanks around each piece are allowed because ParseInt
// trims.
bool ParseIntList(std::wstring_view text, std::vector<int>& values, size_t count) {
    const std::vector<std::wstring> pieces = Split(text, L',');
    if (pieces.size() != count) return false;
    std::vector<int> parsed;
    for (const std::wstring& piece : pieces) {
        int v = 0;
        if (!ParseInt(piece, v)) return false;
        parsed.push_back(v);
    }
    values = std::move(parsed);
    return true;
}

// The four-value form is tried first. If that fails, a single number is applied to all four sides.
bool ParseMargin(std::wstring_view text, UiMargin& margin) {
    std::vector<int> v;
    if (ParseIntList(text, v, 4)) {
        margin = {v[0], v[1], v[2], v[3]};
        return true;
    }
    int all = 0;
    if (ParseInt(text, all)) {
        margin = {all, all, all, all};
        return true;
    }
    return false;
}

bool ParseSize(std::wstring_view text, UiSize& size) {
    std::vector<int> v;
    if (!ParseIntList(text, v, 2)) return false;
    size = {v[0], v[1]};
    return true;
}

bool ParseRect(std::wstring_view text, UiRect& rect) {
    std::vector<int> v;
    if (!ParseIntList(text, v, 4)) return false;
    rect = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace ui::StringUtil
