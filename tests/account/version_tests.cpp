// The version check and the checks on what the service hands back.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "account/account_requests.h"
#include "account/answer_checks.h"
#include "app/app_context.h"
#include "app/text_util.h"
#include "tests/account/service_fixture.h"

namespace {

// Case rows print as their names, so test listings stay readable.
template <typename Row>
    requires requires(const Row& row) { row.name; }
// Googletest finds this overload by argument-dependent lookup when it prints a parameter; the
// constraint limits it to row types with a name member, which all four case structs here have.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// What the service answers, relative to the running version "R".
struct VersionCase {
    // Becomes the test's suffix through the name generator at the instantiation, so it must hold
    // only letters, digits and underscores, as googletest requires of test names.
    const char* name;
    const char* version;  // "R" stands for the running version; nullptr: no "version" member
    const char* url;      // nullptr: the stand-in's own https download page
    // Expected result of CheckNewVersion; when false, the context's latest version and its address
    // must also stay empty.
    bool isNew;
};

class VersionCheckTest : public AccountServiceTest, public ::testing::WithParamInterface<VersionCase> {};

const VersionCase kVersionCases[] = {
    {"Same", "R", nullptr, false},
    {"Newer", "999.0.0.0", nullptr, true},
    // Plain http could hand the user someone else's program: such an address is no update.
    {"NewerOverPlainHttp", "999.0.0.0", "http://example.com/pelzorvin.deb", false},
    {"NewerOverPlainHttpToLoopback", "999.0.0.0", "http://127.0.0.1:8080/pelzorvin.deb", true},
    {"NewerByNumberNotText", "1.0.0.10", nullptr, true},
    {"Older", "0.9.9.9", nullptr, false},
    {"Missing", nullptr, nullptr, false},
    {"Empty", "", nullptr, false},
    {"Malformed", "2.0.beta", nullptr, false},
    {"NewerWithFileAddress", "999.0.0.0", "file:///usr/bin/xterm", false},
    {"NewerWithJavascriptAddress", "999.0.0.0", "javascript:alert(1)", false},
    {"NewerWithFtpAddress", "999.0.0.0", "ftp://example.com/p.deb", false},
    {"NewerWithoutAddress", "999.0.0.0", "", false},
};

TEST_P(VersionCheckTest, OffersOnlyANewerVersionWithAWebAddress) {
    const VersionCase& row = GetParam();
    CAppContext& context = CAppContext::Instance();
    ASSERT_EQ(context.version, L"1.0.0.0") << "the cases assume the build's version";
    const std::string version =
        row.version == nullptr ? std::string() : (std::string(row.version) == "R" ? WideToUtf8(context.version) : row.version);
    const std::string url = row.url == nullptr ? "https://127.0.0.1/download" : row.url;
    standin::ScriptedAnswer answer;
    // Builds the answer by hand: code 1 and systemInfo holding the version member only when the
    // row has one, then url and description; Empty thus sends the member with an empty value while
    // Missing omits it.
    answer.body = R"({"code":1,"message":"ok","items":{"systemInfo":{)" +
                  (row.version == nullptr ? std::string() : R"("version":")" + version + R"(",)") + R"("url":")" +
                  url + R"(","description":"d"}}})";
    // The answer must be scripted on this path before CheckNewVersion runs.
    service.Script("/pelzorvin/system/checkversion", answer);

    EXPECT_EQ(CheckNewVersion(), row.isNew);
    EXPECT_EQ(context.GetLatestVersion(), row.isNew ? Utf8ToWide(version) : L"");
    EXPECT_EQ(context.GetLatestVersionUrl(), row.isNew ? Utf8ToWide(url) : L"");
}

INSTANTIATE_TEST_SUITE_P(Answers, VersionCheckTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty address here makes the service answer with its own download page, which the last check
// rebuilds.
TEST_F(AccountServiceTest, VersionFromStandInsNormalAnswer) {
    service.SetLatestVersion("1.2.0.0", "");
    ASSERT_TRUE(CheckNewVersion());
    EXPECT_EQ(CAppContext::Instance().GetLatestVersion(), L"1.2.0.0");
    // The stand-in's download page sits beside "/pelzorvin/".
    const std::string base = service.BaseUrl();
    // Drops the ten characters of pelzorvin/ from the end of the base and appends download, so the
    // page sits beside that folder.
    const std::string page = base.substr(0, base.size() - std::string("pelzorvin/").size()) + "download";
    EXPECT_EQ(CAppContext::Instance().GetLatestVersionUrl(), Utf8ToWide(page));
}

struct MalformedVersionAnswerCase {
    const char* name;
    const char* body;
};

class MalformedVersionAnswerTest : public AccountServiceTest,
                                   public ::testing::WithParamInterface<MalformedVersionAnswerCase> {};

// Each JSON row carries a newer version with an https address, so only the named flaw can make the
// answer fail; CodeZero shows a code of 0 fails even with a well-formed item.
const MalformedVersionAnswerCase kMalformedVersionAnswers[] = {
    {"CodeAsString", R"({"code":"1","items":{"systemInfo":{"version":"999.0","url":"https://e/x"}}})"},
    {"CodeAsBool", R"({"code":true,"items":{"systemInfo":{"version":"999.0","url":"https://e/x"}}})"},
    {"MessageNull", R"({"code":1,"message":null,"items":{"systemInfo":{"version":"999.0","url":"https://e/x"}}})"},
    {"RootArray", R"([{"code":1,"items":{"systemInfo":{"version":"999.0","url":"https://e/x"}}}])"},
    {"VersionAsNumber", R"({"code":1,"items":{"systemInfo":{"version":999,"url":"https://e/x"}}})"},
    {"CodeZero", R"({"code":0,"items":{"systemInfo":{"version":"999.0","url":"https://e/x"}}})"},
    {"NotJson", "Service Unavailable"},
};

// A rejected answer must also leave no latest version in the context.
TEST_P(MalformedVersionAnswerTest, IsNoNewVersion) {
    standin::ScriptedAnswer answer;
    answer.body = GetParam().body;
    service.Script("/pelzorvin/system/checkversion", answer);
    EXPECT_FALSE(CheckNewVersion());
    EXPECT_EQ(CAppContext::Instance().GetLatestVersion(), L"");
}

INSTANTIATE_TEST_SUITE_P(Answers, MalformedVersionAnswerTest, ::testing::ValuesIn(kMalformedVersionAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
    const char* name;
    const wchar_t* candidate;
    const wchar_t* running;
    bool newer;
};

class IsNewerVersionTest : public ::testing::TestWithParam<CompareCase> {};

const CompareCase kCompareCases[] = {
    {"HigherMajor", L"2.0.0.0", L"1.9.9.9", true},
    {"HigherLastPart", L"1.0.0.1", L"1.0.0.0", true},
    {"NumbersNotText", L"1.0.10.0", L"1.0.9.0", true},
    {"Equal", L"1.0.0.0", L"1.0.0.0", false},
    {"Lower", L"1.0.0.0", L"1.0.0.1", false},
    {"MissingPartsAreZero", L"1.0", L"1.0.0.0", false},
    {"ExtraNonZeroPart", L"1.0.0.0.1", L"1.0.0.0", true},
    {"LeadingZeros", L"01.00.00.01", L"1.0.0.0", true},
    {"HugeNumber", L"1.99999999999999999999999", L"1.2", true},
    {"EmptyCandidate", L"", L"1.0.0.0", false},
    {"EmptyRunning", L"2.0", L"", false},
    {"Letters", L"2.0a", L"1.0", false},
    {"EmptyPart", L"2..0", L"1.0", false},
    {"TrailingDot", L"2.0.", L"1.0", false},
    {"Blank", L" 2.0", L"1.0", false},
    {"Negative", L"-2.0", L"1.0", false},
};

TEST_P(IsNewerVersionTest, Compares) {
    const CompareCase& row = GetParam();
    EXPECT_EQ(IsNewerVersion(row.candidate, row.running), row.newer);
}

INSTANTIATE_TEST_SUITE_P(Versions, IsNewerVersionTest, ::testing::ValuesIn(kCompareCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    const char* url;
    bool web;
};

class IsWebAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Only http and https count, the scheme matched in any case, with two slashes and a non-empty
// host; a blank or line break anywhere makes the address fail.
const AddressCase kAddressCases[] = {
    {"Https", "https://example.com/download?v=2", true},
    {"Http", "http://127.0.0.1:8080/head.jpg", true},
    {"UpperCaseScheme", "HTTPS://example.com/", true},
    {"File", "file:///etc/passwd", false},
    {"Ftp", "ftp://example.com/x", false},
    {"Javascript", "javascript:alert(1)", false},
    {"Data", "data:text/html,<b>x</b>", false},
    {"NoScheme", "example.com/download", false},
    {"NoSlashes", "https:example.com", false},
    {"NoHost", "https:///path", false},
    {"Blank", "https://exa mple.com/", false},
    {"LineBreak", "https://example.com/\nx", false},
    {"Empty", "", false},
};

TEST_P(IsWebAddressTest, Judges) {
    EXPECT_EQ(IsWebAddress(GetParam().url), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(Addresses, IsWebAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
