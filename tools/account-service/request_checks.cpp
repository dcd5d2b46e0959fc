/*
 * Checks incoming requests. CheckToken tests a decimal timestamp string, its distance from the
 * caller's clock, and an MD5 hex token over the timestamp followed by the secret. CheckBody parses
 * a JSON body and matches its members against a Field list such as kClientInfoFields. Both return
 * an empty string on success and a short reason otherwise.
 */
#include "tools/account-service/request_checks.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace standin {

const std::vector<Field> kClientInfoFields = {{"machineId", FieldKind::Text},
                                              {"openId", FieldKind::Text},
                                              {"systemArchitecture", FieldKind::Number},
                                              {"systemVersion", FieldKind::Text},
                                              {"version", FieldKind::Text}};

// Uses OpenSSL's one-shot digest and writes each byte as two lower-case hex digits, so 16 bytes
// become 32 characters. Returns empty if the digest fails.
std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

std::string CheckToken(const std::string& token, const std::string& timestamp, const std::string& secret,
                       long toleranceSeconds, long long now) {
    // Allowing at most 18 digits keeps atoll inside long long. Empty input, signs and spaces are
    // refused here.
    if (timestamp.empty() || timestamp.size() > 18 || timestamp.find_first_not_of("0123456789") != std::string::npos) {
        return "bad timestamp";
    }
    const long long seconds = std::atoll(timestamp.c_str());
    // The window is inclusive: with now 1000 and tolerance 30, timestamps 970 to 1030 pass.
    if (seconds < now - toleranceSeconds || seconds > now + toleranceSeconds) {
        return "stale timestamp";
    }
    // An empty secret is refused outright. The comparison is exact, so an upper-case hex token
    // fails.
    if (secret.empty() || token != Md5Hex(timestamp + secret)) {
        return "bad token";
    }
    return {};
}

std::string CheckBody(const std::string& body, const std::vector<Field>& fields) {
    // Passing no callback and false for exceptions makes bad JSON produce a discarded value
    // instead of a throw.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return "body is not a JSON object";
    }
    // An equal size plus every listed field being found leaves no room for extra members. Five
    // client fields plus one more gives "unexpected members".
    if (json.size() != fields.size()) {
        return "unexpected members";
    }
    for (const Field& field : fields) {
        const auto found = json.find(field.name);
        if (found == json.end()) {
            return std::string("missing ") + field.name;
        }
        // Number accepts integers only, so 1.5 is refused.
        const bool right = field.kind == FieldKind::Text ? found->is_string() : found->is_number_integer();
        if (!right) {
            return std::string("wrong type of ") + field.name;
        }
    }
    return {};
}

}  // namespace standin
