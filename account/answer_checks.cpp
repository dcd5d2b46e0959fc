/*
 * Checks what the account service hands back: the first bytes of pictures, web addresses and
 * version strings. Addresses go through libcurl's URL parser, wrapped in unique_ptr deleters so
 * that each parsed handle and each extracted part is freed. IsWebAddress adds text checks for
 * cases where curl and a browser would read an address differently. ParseWebAddress reuses it
 * before the loopback and https checks look at the parsed parts. Versions are split into numbers
 * stripped of leading zeros and compared as decimal strings, so parts of any length compare
 * without overflow.
 */
#include "account/answer_checks.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// compare clamps a count that runs past the end of `text`, so a text shorter than the prefix never
// matches.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::string UrlPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    // Any failure, including a part the address lacks, gives an empty string, which callers read
    // as "no such part".
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    // libcurl allocates the part, and it must go back through curl_free, so the owner frees it
    // after the copy is made.
    std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(raw);
}

// The version's numbers without leading zeros; nothing when the text is not a dotted version.
std::optional<std::vector<std::wstring>> ParseVersion(const std::wstring& text) {
    std::vector<std::wstring> numbers;
    std::wstring current;
    bool sawDigit = false;
    // The loop runs one step past the end so the last number is closed the same way as one ending
    // at a dot. For example, "1.02.0" yields 1, 2, 0, while "1..2", "1." and "" each have an empty
    // part and give nothing.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L'.') {
            if (!sawDigit) {
                return std::nullopt;
            }
            // A part made only of zeros, such as "00", keeps no digits and is stored as "0".
            numbers.push_back(current.empty() ? L"0" : current);
            current.clear();
            sawDigit = false;
        } else if (text[i] >= L'0' && text[i] <= L'9') {
            sawDigit = true;
            if (!current.empty() || text[i] != L'0') {
                current.push_back(text[i]);
            }
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// Compares two decimal numbers without leading zeros, of any length.
int CompareNumbers(const std::wstring& a, const std::wstring& b) {
    // With leading zeros gone, a longer number is larger: "10" beats "9" even though "9" sorts
    // after it as text. Equal lengths compare digit by digit as text.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool LooksLikeImage(const std::string& head) {
    return StartsWith(head, "\x89PNG\r\n\x1a\n") || StartsWith(head, "\xFF\xD8\xFF") ||
           StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a") || StartsWith(head, "BM");
}

bool IsWebAddress(const std::string& url) {
    // Blanks, control characters and DEL are refused before curl sees the text, and bytes above
    // 0x7F are left to the parser.
    for (const unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    if (!parsed || url.empty() || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    // "http:host" parses here but means something else to a browser: insist on "scheme://".
    std::string prefix = url.substr(0, scheme.size() + 3);
    for (char& c : prefix) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // curl reads "https:///x" as host "x", a browser as no host: take neither.
    if (prefix != scheme + "://" || url.size() <= prefix.size() || url[prefix.size()] == '/') {
        return false;
    }
    return !UrlPart(parsed.get(), CURLUPART_HOST).empty();
}

namespace {

// The host is taken by value so it can be lower-cased, which lets "LOCALHOST" match.
bool IsLoopbackHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    // 127.a.b.c in dotted decimal only: curl also takes "127.1" or hex forms, a browser may not.
    unsigned parts[4];
    char tail = 0;
    return host.find_first_not_of("0123456789.") == std::string::npos &&
           std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                       &tail) == 4 &&
           parts[0] == 127 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

// The parts of a web address; null for anything else.
std::unique_ptr<CURLU, CurlUrlDeleter> ParseWebAddress(const std::string& url) {
    // IsWebAddress frees its own parse, so the accepted text is parsed a second time to hand its
    // parts to the caller.
    if (!IsWebAddress(url)) {
        return nullptr;
    }
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return parsed;
}

}  // namespace

bool IsLoopbackAddress(const std::string& url) {
    const auto parsed = ParseWebAddress(url);
    return parsed && IsLoopbackHost(UrlPart(parsed.get(), CURLUPART_HOST));
}

bool IsPrivateServiceAddress(const std::string& url) {
    const auto parsed = ParseWebAddress(url);
    if (!parsed) {
        return false;
    }
    return UrlPart(parsed.get(), CURLUPART_SCHEME) == "https" ||
           IsLoopbackHost(UrlPart(parsed.get(), CURLUPART_HOST));
}

bool IsNewerVersion(const std::wstring& candidate, const std::wstring& running) {
    const auto newer = ParseVersion(candidate);
    const auto current = ParseVersion(running);
    if (!newer || !current) {
        return false;
    }
    const size_t parts = std::max(newer->size(), current->size());
    for (size_t i = 0; i < parts; ++i) {
        const std::wstring a = i < newer->size() ? (*newer)[i] : L"0";
        const std::wstring b = i < current->size() ? (*current)[i] : L"0";
        const int order = CompareNumbers(a, b);
        if (order != 0) {
            return order > 0;
        }
    }
    // Equal versions, such as "1.0" and "1.0.0", are not newer.
    return false;
}
