// The JSON forms of the request and answer records.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "account/account_records.h"

namespace {

// Case rows print as their names, so test listings stay readable.
template <typename Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The expected text fixes the member order as alphabetical, not the order of assignment, and shows
// systemArchitecture written as a bare number while every other member is a quoted string.
TEST(RequestJson, ClientInfoIsCompactAlphabeticalWithNumbers) {
    ClientInfo info;
    info.systemVersion = "6.1.0";
    info.machineId = "0123456789abcdef0123456789abcdef";
    info.systemArchitecture = 2;
    info.openId = "oAbc";
    info.version = "1.0.0.0";
    EXPECT_EQ(ToJson(info),
              R"({"machineId":"0123456789abcdef0123456789abcdef","openId":"oAbc","systemArchitecture":2,)"
              R"("systemVersion":"6.1.0","version":"1.0.0.0"})");
}

// The login-poll record carries state and has no openId or version: the expected text shows those
// two members left out entirely, not written as empty.
TEST(RequestJson, LoginStatusRequest) {
    LoginStatusRequest request;
    request.systemVersion = "6.1.0";
    request.machineId = "m";
    request.systemArchitecture = 2;
    request.state = "0F1E-22";
    EXPECT_EQ(ToJson(request), R"({"machineId":"m","state":"0F1E-22","systemArchitecture":2,"systemVersion":"6.1.0"})");
}

// Empty openId and version are still written, as "", and the log's own members (fileCount,
// logAction, logType) sort among the client members rather than coming after them.
TEST(RequestJson, OperationLogPutsItsMembersInAlphabeticalPlace) {
    OperationLogRequest request;
    request.systemVersion = "6.1.0";
    request.machineId = "m";
    request.systemArchitecture = 2;
    request.openId = "";
    request.version = "";
    request.logAction = "init";
    request.logType = "pageNumber";
    request.fileCount = 12;
    EXPECT_EQ(ToJson(request), R"({"fileCount":12,"logAction":"init","logType":"pageNumber","machineId":"m",)"
                               R"("openId":"","systemArchitecture":2,"systemVersion":"6.1.0","version":""})");
}

TEST(RequestJson, TextIsEscapedAndInvalidBytesDoNotThrow) {
    ClientInfo info;
    info.openId = "quote\" back\\ \x01 \xff";
    const std::string json = ToJson(info);
    EXPECT_NE(json.find(R"("openId":"quote\" back\\ \u0001 )"), std::string::npos) << json;
}

// Answers of the login poll: well-formed ones with what they yield, malformed ones refused.
struct LoginAnswerCase {
    const char* name;
    const char* text;
    bool wellFormed;
    int code = 0;
    const wchar_t* openid = L"";
    const wchar_t* nickname = L"";
    const wchar_t* headimgurl = L"";
};

class LoginAnswerTest : public ::testing::TestWithParam<LoginAnswerCase> {};

// Absent or wrongly typed items and user containers are tolerated and give empty fields. A present
// member of the wrong type makes the whole answer malformed. code must be a whole number within 32
// bits: 1.0 reads as 1, while 1.5 and 4294967297 (2^32 + 1) are refused.
const LoginAnswerCase kLoginAnswers[] = {
    {"Confirmed",
     R"({"code":1,"message":"ok","items":{"user":{"openid":"o1","nickname":"小明","headimgurl":"https://h/1.jpg"}}})",
     true, 1, L"o1", L"小明", L"https://h/1.jpg"},
    {"Waiting", R"({"code":0,"message":"waiting","items":{}})", true, 0, L"", L"", L""},
    {"NoItems", R"({"code":1})", true, 1, L"", L"", L""},
    {"ItemsNotAnObject", R"({"code":1,"items":[1,2]})", true, 1, L"", L"", L""},
    {"UserNotAnObject", R"({"code":1,"items":{"user":"o1"}})", true, 1, L"", L"", L""},
    {"CodeAsWholeFloat", R"({"code":1.0})", true, 1, L"", L"", L""},
    {"UnknownMembersIgnored", R"({"code":1,"extra":[null],"items":{"user":{"openid":"o","x":1}}})", true, 1, L"o",
     L"", L""},
    {"CodeAsString", R"({"code":"1","items":{"user":{"openid":"o1"}}})", false},
    {"CodeAsBool", R"({"code":true,"items":{"user":{"openid":"o1"}}})", false},
    {"CodeAsNull", R"({"code":null})", false},
    {"CodeFractional", R"({"code":1.5})", false},
    {"CodeTooLarge", R"({"code":4294967297})", false},
    {"MessageNull", R"({"code":1,"message":null,"items":{"user":{"openid":"o1"}}})", false},
    {"MessageNumber", R"({"code":1,"message":7})", false},
    {"OpenidNumber", R"({"code":1,"items":{"user":{"openid":123}}})", false},
    {"NicknameNull", R"({"code":1,"items":{"user":{"openid":"o","nickname":null}}})", false},
    {"HeadimgurlObject", R"({"code":1,"items":{"user":{"openid":"o","headimgurl":{}}}})", false},
    {"RootArray", R"([{"code":1}])", false},
    {"RootString", R"("code")", false},
    {"RootNumber", "1", false},
    {"Empty", "", false},
    {"Truncated", R"({"code":1,"items":{"user":{"openid":"o)", false},
    {"NotJson", "<html>502 Bad Gateway</html>", false},
    {"InvalidUtf8", "{\"code\":1,\"message\":\"\xff\xfe\"}", false},
};

TEST_P(LoginAnswerTest, Reads) {
    const LoginAnswerCase& row = GetParam();
    LoginStatusResponse response;
    // The 99 makes the reset visible. A parser that refused an answer but left code untouched
    // would fail the check that a malformed answer leaves code at 0.
    response.code = 99;
    // ASSERT rather than EXPECT, so a parse result that differs from the row stops the test before
    // any field is compared.
    ASSERT_EQ(ParseLoginStatusResponse(row.text, response), row.wellFormed);
    if (!row.wellFormed) {
        EXPECT_EQ(response.code, 0) << "a malformed answer leaves nothing behind";
        EXPECT_TRUE(response.user.openid.empty());
        return;
    }
    EXPECT_EQ(response.code, row.code);
    EXPECT_EQ(response.user.openid, row.openid);
    EXPECT_EQ(response.user.nickname, row.nickname);
    EXPECT_EQ(response.user.headimgurl, row.headimgurl);
}

// The generator turns each row's name into the test's suffix, for example
// Answers/LoginAnswerTest.Reads/Confirmed. Names must therefore be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, LoginAnswerTest, ::testing::ValuesIn(kLoginAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Only version and url are compared. description must be a string when present, as DescriptionNull
// shows, but its value is never read back.
struct VersionAnswerCase {
    const char* name;
    const char* text;
    bool wellFormed;
    const wchar_t* version = L"";
    const wchar_t* url = L"";
};

class VersionAnswerTest : public ::testing::TestWithParam<VersionAnswerCase> {};

const VersionAnswerCase kVersionAnswers[] = {
    {"Full", R"({"code":1,"message":"","items":{"systemInfo":{"version":"2.0.0.0","url":"https://d/x","description":"d"}}})",
     true, L"2.0.0.0", L"https://d/x"},
    {"NoVersion", R"({"code":1,"items":{"systemInfo":{"url":"https://d/x"}}})", true, L"", L"https://d/x"},
    {"NoSystemInfo", R"({"code":1,"items":{}})", true, L"", L""},
    {"VersionNumber", R"({"code":1,"items":{"systemInfo":{"version":2}}})", false},
    {"DescriptionNull", R"({"code":1,"items":{"systemInfo":{"version":"2","description":null}}})", false},
    {"RootArray", "[]", false},
};

TEST_P(VersionAnswerTest, Reads) {
    const VersionAnswerCase& row = GetParam();
    CheckVersionResponse response;
    ASSERT_EQ(ParseCheckVersionResponse(row.text, response), row.wellFormed);
    if (row.wellFormed) {
        // Every well-formed version row carries code 1, so code is checked against a constant
        // instead of a column.
        EXPECT_EQ(response.code, 1);
        EXPECT_EQ(response.systemInfo.version, row.version);
        EXPECT_EQ(response.systemInfo.url, row.url);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, VersionAnswerTest, ::testing::ValuesIn(kVersionAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerJson, DeeplyNestedAnswerIsRefusedWithoutCrashing) {
    // 200000 nested arrays. A parser that recursed without a depth limit could run out of stack
    // here. At the root the text is refused, as any array root is.
    const std::string nested = std::string(200000, '[') + std::string(200000, ']');
    LoginStatusResponse response;
    EXPECT_FALSE(ParseLoginStatusResponse(nested, response));
    const std::string inItems = R"({"code":1,"items":{"user":)" + nested + "}}";
    // The same nesting as the user value is accepted, because a user that is not an object is
    // tolerated (as in UserNotAnObject). It yields no openid.
    EXPECT_TRUE(ParseLoginStatusResponse(inItems, response));
    EXPECT_TRUE(response.user.openid.empty());
}

}  // namespace
