#pragma once
// How the stand-in judges a request: the signing token and the JSON bodies. Never throw.

#include <string>
#include <vector>

namespace standin {

// Lower-case hexadecimal MD5 (OpenSSL's, independent of the program's own).
std::string Md5Hex(const std::string& bytes);

// Empty when `token` is MD5(timestamp + secret) and the timestamp, whole seconds since 1970,
// lies within `toleranceSeconds` of `now`; otherwise why not.
std::string CheckToken(const std::string& token, const std::string& timestamp, const std::string& secret,
                       long toleranceSeconds, long long now);

enum class FieldKind { Text, Number };
struct Field {
    const char* name;
    FieldKind kind;
};

// The members of every client record.
extern const std::vector<Field> kClientInfoFields;

// Empty when `body` is a JSON object with exactly these members of these kinds; otherwise why
// not.
std::string CheckBody(const std::string& body, const std::vector<Field>& fields);

}  // namespace standin
