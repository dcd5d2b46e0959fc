// The QR sign-in against the stand-in: the picture, the polls, the recorded user, the head image.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "account/account_requests.h"
#include "account/http_transport.h"
#include "app/app_context.h"
#include "app/md5.h"
#include "app/text_util.h"
#include "tests/account/plain_http_service.h"
#include "tests/app/temporary_names.h"
#include "tests/account/service_fixture.h"
#include "tools/account-service/png_pictures.h"

namespace {

// Case rows print as their names, so test listings stay readable.
template <typename Row>
    requires requires(const Row& row) { row.name; }
// GoogleTest finds this through argument-dependent lookup for every parameter type in this
// namespace that has a `name` member, so each case row prints as its name rather than as a dump of
// raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

namespace fs = std::filesystem;

// Paths the service answers on: answers are scripted and received requests read back by these.
const char kStatusPath[] = "/pelzorvin/login/status";
const char kQrPath[] = "/pelzorvin/login/qrcode";
const char kHeadPath[] = "/static/head.png";
// The openid the service signs in as when no status answer is scripted; its MD5 hex digest names
// the user folder.
const char kOpenId[] = "oPz-standin-0001";  // the stand-in's default profile

// Hex digest of the text's bytes, used both to recompute the query token and to name a user
// folder.
std::string Md5Of(const std::string& text) {
    Md5 md5;
    md5.Update(text);
    return md5.HexDigest();
}

// The error_code overload turns a missing folder into an empty list instead of an exception, so a
// failure that never made the download folder still reads as empty.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        files.push_back(entry.path());
    }
    return files;
}

class LoginTest : public AccountServiceTest {
protected:
    fs::path DownloadFolder() const { return dataFolder / "cache" / "download"; }
    fs::path HeadImageOf(const std::string& openId) const { return fs::path(UserFolderOf(openId)) / "head.jpg"; }
    // The signed-in user as the settings file has it.
    SignInState SignInFromFile() const {
        // Clearing first makes GetSignIn report only what LoadConfig read back from the settings
        // file, not what the sign-in left in memory.
        CAppContext& context = CAppContext::Instance();
        context.ClearSignIn();
        EXPECT_TRUE(context.LoadConfig());
        return context.GetSignIn();
    }
    // Makes the stand-in answer `path` with this picture answer from now on.
    void ScriptPicture(const char* path, int status, const std::string& body, int stallMs) {
        standin::ScriptedAnswer answer;
        answer.status = status;
        answer.body = body;
        answer.contentType = "image/png";
        answer.stallMs = stallMs;
        service.Script(path, answer);
    }
    // Fetches a code and polls until the stand-in confirms (its third poll by default).
    bool SignIn(const std::string& state) {
        if (DownloadLoginQrCode(state).empty()) {
            return false;
        }
        // Three polls at most; a status answer scripted to confirm at once returns true on the
        // first.
        for (int poll = 0; poll < 3; ++poll) {
            if (QueryLoginStatus(state)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(LoginTest, QrCodeIsASignedGetSavedAsPicture) {
    const std::wstring path = DownloadLoginQrCode("B2C1-STATE");
    ASSERT_FALSE(path.empty());
    const fs::path file = WideToUtf8(path);
    EXPECT_EQ(file.parent_path(), DownloadFolder());
    EXPECT_EQ(file.extension(), ".png");
    EXPECT_EQ(ReadFile(file), standin::MakeQrPicture("B2C1-STATE"));
    EXPECT_EQ(FilesIn(DownloadFolder()).size(), 1u) << "no temporary file stays behind";

    const auto received = service.ReceivedOn(kQrPath);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    // No token header: the request's signature travels in the query instead.
    EXPECT_TRUE(received[0].HeaderValues("token").empty());
    const CAppContext& context = CAppContext::Instance();
    const std::string& query = received[0].query;
    // The parameters must come in this fixed order, which is alphabetical by name; only the
    // timestamp's value is unknown beforehand.
    const std::string expectedStart = "machineId=" + context.machineId + "&state=B2C1-STATE&systemArchitecture=2" +
                                      "&systemVersion=" + context.systemVersion + "&timestamp=";
    // rfind from position 0 can only match at the start, so this is a starts-with check.
    ASSERT_EQ(query.rfind(expectedStart, 0), 0u) << query;
    const size_t tokenAt = query.find("&token=");
    ASSERT_NE(tokenAt, std::string::npos);
    // The timestamp is whatever lies between the expected start and "&token=", since it changes
    // with every run.
    const std::string timestamp = query.substr(expectedStart.size(), tokenAt - expectedStart.size());
    // 7 is the length of "&token="; what follows must be the MD5 of the timestamp text followed by
    // the fixture's secret.
    EXPECT_EQ(query.substr(tokenAt + 7), Md5Of(timestamp + secret));
}

TEST_F(LoginTest, OldQrPicturesAreRemovedOthersKept) {
    fs::create_directories(DownloadFolder());
    const fs::path old = DownloadFolder() / "0F1E2D3C-4B5A-4968-8776-655443322110.png";
    const fs::path recent = DownloadFolder() / "1A2B3C4D-5E6F-4A0B-9C1D-2E3F4A5B6C7D.png";
    const fs::path notOurs = DownloadFolder() / "holiday.png";
    for (const fs::path& file : {old, recent, notOurs}) {
        std::ofstream(file) << "picture";
    }
    // `old` and `notOurs` get the same hour-old time, so only the name tells them apart: the
    // GUID-shaped name goes, holiday.png stays; `recent` keeps the current time and stays too.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(old, hourAgo);
    fs::last_write_time(notOurs, hourAgo);

    const std::wstring path = DownloadLoginQrCode("STATE");
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(fs::exists(old)) << "a code of an earlier sign-in";
    EXPECT_TRUE(fs::exists(recent)) << "a code that may still be on show";
    EXPECT_TRUE(fs::exists(notOurs)) << "not a picture this client named";
    EXPECT_TRUE(fs::exists(fs::path(WideToUtf8(path))));
}

TEST_F(LoginTest, QueryValuesAreEscaped) {
    ASSERT_FALSE(DownloadLoginQrCode("a b&c=d/é").empty());
    const auto received = service.ReceivedOn(kQrPath);
    ASSERT_EQ(received.size(), 1u);
    // Each reserved character is percent-encoded and é goes as its two UTF-8 bytes: space %20, &
    // %26, = %3D, / %2F, é %C3%A9.
    EXPECT_NE(received[0].query.find("&state=a%20b%26c%3Dd%2F%C3%A9&"), std::string::npos) << received[0].query;
}

// A QR fetch that fails leaves no file in the download folder.
struct QrFailureCase {
    const char* name;
    int status;
    const char* body;
    int stallMs;
};

class QrFailureTest : public LoginTest, public ::testing::WithParamInterface<QrFailureCase> {};

// Each row fails another way: a status other than 200 even with a body like the good ones (201
// included), a 200 with HTML or with no body, and a 200 that stalls for 60000 ms.
const QrFailureCase kQrFailures[] = {
    {"ServerError", 500, "\x89PNG\r\n\x1a\n broken", 0},
    {"NotFound", 404, "", 0},
    {"Created", 201, "\x89PNG\r\n\x1a\n", 0},
    {"NotAPicture", 200, "<html>login page</html>", 0},
    {"EmptyBody", 200, "", 0},
    {"Stalled", 200, "\x89PNG\r\n\x1a\n", 60000},
};

TEST_P(QrFailureTest, LeavesNoFile) {
    const QrFailureCase& row = GetParam();
    // UseStallLimits is called only for the stalled row; the other rows run with the fixture's
    // ordinary limits.
    if (row.stallMs > 0) {
        UseStallLimits();
    }
    ScriptPicture(kQrPath, row.status, row.body, row.stallMs);
    EXPECT_TRUE(DownloadLoginQrCode("STATE").empty());
    // An empty folder rules out both the final picture and any temporary file left from the
    // abandoned fetch.
    EXPECT_TRUE(FilesIn(DownloadFolder()).empty());
}

// The lambda names each instance after its row, giving names such as
// Answers/QrFailureTest.LeavesNoFile/Stalled.
INSTANTIATE_TEST_SUITE_P(Answers, QrFailureTest, ::testing::ValuesIn(kQrFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, SignInOnThirdPollRecordsUserAndHeadImage) {
    const std::string state = "7A0E-STATE";
    ASSERT_FALSE(DownloadLoginQrCode(state).empty());
    // The first two polls are still waiting: nothing may be signed in or saved until the third
    // confirms.
    EXPECT_FALSE(QueryLoginStatus(state));
    EXPECT_FALSE(QueryLoginStatus(state));
    EXPECT_FALSE(CAppContext::Instance().IsSignedIn());
    EXPECT_FALSE(fs::exists(CAppContext::Instance().ConfigFilePath())) << "nothing saved before the sign-in";
    ASSERT_TRUE(QueryLoginStatus(state));

    // The user folder is named by the MD5 hex of the openid, and userImage holds the relative path
    // "<that name>/head.jpg".
    const std::wstring dirName = Utf8ToWide(Md5Of(kOpenId));
    EXPECT_EQ(GetUserDirName(), dirName);
    const SignInState signIn = CAppContext::Instance().GetSignIn();
    EXPECT_EQ(signIn.openId, kOpenId);
    EXPECT_EQ(signIn.userName, L"测试用户");
    EXPECT_EQ(signIn.userImage, dirName + L"/head.jpg");
    EXPECT_EQ(ReadFile(HeadImageOf(kOpenId)), standin::MakeHeadPicture(kOpenId));
    // The sign-in fetched the head picture exactly once.
    EXPECT_EQ(service.ReceivedOn(kHeadPath).size(), 1u);

    // Read back from the settings file, so the same three values must have been saved, not only
    // held in memory.
    const SignInState saved = SignInFromFile();
    EXPECT_EQ(saved.openId, kOpenId);
    EXPECT_EQ(saved.userName, L"测试用户");
    EXPECT_EQ(saved.userImage, dirName + L"/head.jpg");
}

// The head image cannot be had: the user is signed in anyway and keeps the picture they had.
struct HeadFailureCase {
    const char* name;
    int status;
    std::string body;
    int stallMs;
    size_t downloadLimit;  // 0: the default
};

class HeadImageFailureTest : public LoginTest, public ::testing::WithParamInterface<HeadFailureCase> {};

// TooLarge sends 8 + 65536 bytes against a 16384-byte limit (16 * 1024), so the body exceeds the
// limit although the status is 200.
const HeadFailureCase kHeadFailures[] = {
    {"NotFound", 404, "", 0, 0},
    {"ServerError", 500, "\x89PNG\r\n\x1a\n", 0, 0},
    {"NotAPicture", 200, "<html>not found</html>", 0, 0},
    {"Empty", 200, "", 0, 0},
    {"TooLarge", 200, "\x89PNG\r\n\x1a\n" + std::string(64 * 1024, 'p'), 0, 16 * 1024},
    {"Stalled", 200, "\x89PNG\r\n\x1a\n", 60000, 0},
};

TEST_P(HeadImageFailureTest, KeepsSignInAndOldPicture) {
    const HeadFailureCase& row = GetParam();
    if (row.stallMs > 0) {
        UseStallLimits();
    }
    // Only the TooLarge row lowers maxDownloadBytes; every other row keeps the fixture's limits.
    if (row.downloadLimit != 0) {
        TransportLimits limits = GetTransportLimits();
        limits.maxDownloadBytes = row.downloadLimit;
        SetTransportLimits(limits);
    }
    // A picture already sits at this user's head path, so the test can show that a failed fetch
    // leaves it byte for byte, neither deleted nor overwritten.
    const std::string oldPicture = standin::MakeHeadPicture("earlier");
    WriteFile(HeadImageOf(kOpenId), oldPicture);
    ScriptPicture(kHeadPath, row.status, row.body, row.stallMs);

    ASSERT_TRUE(SignIn("STATE"));
    const SignInState signIn = CAppContext::Instance().GetSignIn();
    EXPECT_EQ(signIn.openId, kOpenId);
    // userImage still names the head path although the fetch failed, because a picture of this
    // user is already there.
    EXPECT_EQ(signIn.userImage, Utf8ToWide(Md5Of(kOpenId)) + L"/head.jpg");
    EXPECT_EQ(ReadFile(HeadImageOf(kOpenId)), oldPicture);
    // Only head.jpg may remain in the user folder.
    EXPECT_EQ(FilesIn(HeadImageOf(kOpenId).parent_path()).size(), 1u) << "no temporary file stays behind";
    EXPECT_EQ(SignInFromFile().openId, kOpenId);
}

INSTANTIATE_TEST_SUITE_P(Answers, HeadImageFailureTest, ::testing::ValuesIn(kHeadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, FailedHeadImageNeverShowsAnotherUsersPicture) {
    CAppContext::Instance().SetSignIn("oEarlierUser", L"earlier");
    CAppContext::Instance().SetUserImage(Utf8ToWide(Md5Of("oEarlierUser")) + L"/head.jpg");
    WriteFile(HeadImageOf("oEarlierUser"), standin::MakeHeadPicture("earlier"));
    ScriptPicture(kHeadPath, 404, "", 0);

    ASSERT_TRUE(SignIn("STATE"));
    const SignInState signIn = CAppContext::Instance().GetSignIn();
    EXPECT_EQ(signIn.openId, kOpenId);
    // The earlier user's image path must not carry over: with no picture of its own, the new user
    // gets an empty userImage and no file.
    EXPECT_EQ(signIn.userImage, L"");
    EXPECT_FALSE(fs::exists(HeadImageOf(kOpenId)));
}

// Head-image addresses that are not http or https are never fetched.
struct HeadAddressCase {
    const char* name;
    const char* address;
};

class HeadAddressTest : public LoginTest, public ::testing::WithParamInterface<HeadAddressCase> {};

// None of these is an absolute http or https address; RelativePath is even the service's own head
// path, yet it must not end in a picture.
const HeadAddressCase kHeadAddresses[] = {
    {"FileScheme", "file:///etc/hostname"},
    {"FtpScheme", "ftp://127.0.0.1/head.jpg"},
    {"RelativePath", "/static/head.png"},
    {"Empty", ""},
    {"SchemeWithoutSlashes", "https:example.com/head.jpg"},
};

TEST_P(HeadAddressTest, IsNotFetched) {
    standin::ScriptedAnswer answer;
    // The address is pasted into the JSON unescaped, which holds because none of these addresses
    // contains a quote or a backslash.
    answer.body = std::string(R"({"code":1,"message":"ok","items":{"user":{"openid":"oOther","nickname":"n",)") +
                  R"("headimgurl":")" + GetParam().address + R"("}}})";
    service.Script(kStatusPath, answer);
    ASSERT_TRUE(QueryLoginStatus("STATE"));
    EXPECT_EQ(CAppContext::Instance().GetSignIn().openId, "oOther");
    EXPECT_EQ(CAppContext::Instance().GetSignIn().userImage, L"");
    EXPECT_FALSE(fs::exists(HeadImageOf("oOther")));
}

INSTANTIATE_TEST_SUITE_P(Addresses, HeadAddressTest, ::testing::ValuesIn(kHeadAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

// The head picture goes the way the signed requests go: https, or plain http to this machine's
// loopback address, never plain http elsewhere.
struct HeadOverHttpCase {
    const char* name;
    const char* host;
    bool fetched;
};

class HeadOverHttpTest : public LoginTest, public ::testing::WithParamInterface<HeadOverHttpCase> {};

const HeadOverHttpCase kHeadOverHttp[] = {
    // 0.0.0.0 reaches this machine, but it is no loopback name.
    {"PlainHttpElsewhereIsNotFetched", "0.0.0.0", false},
    {"PlainHttpToLoopbackIsFetched", "127.0.0.1", true},
};

TEST_P(HeadOverHttpTest, FollowsTheHttpsRule) {
    // Both spellings of no_proxy are set to *, so a proxy taken from the environment cannot carry
    // the plain request away from PlainHttpService.
    const ScopedVariable noProxy("no_proxy", "*");
    const ScopedVariable noProxyUpper("NO_PROXY", "*");
    PlainHttpService plain;
    ASSERT_GT(plain.port, 0);
    standin::ScriptedAnswer answer;
    answer.body = std::string(R"({"code":1,"message":"ok","items":{"user":{"openid":"oPlain","nickname":"n",)") +
                  R"("headimgurl":"http://)" + GetParam().host + ":" + std::to_string(plain.port) + R"(/head.png"}}})";
    service.Script(kStatusPath, answer);

    ASSERT_TRUE(QueryLoginStatus("STATE"));
    EXPECT_EQ(CAppContext::Instance().GetSignIn().openId, "oPlain") << "the sign-in stands either way";
    // `requests` counts what reached the plain server, so this tells whether the client tried at
    // all, not only whether a file was kept.
    EXPECT_EQ(plain.requests.load() > 0, GetParam().fetched);
    EXPECT_EQ(fs::exists(HeadImageOf("oPlain")), GetParam().fetched);
    // userImage is filled exactly when the picture was fetched and saved.
    EXPECT_EQ(CAppContext::Instance().GetSignIn().userImage.empty(), !GetParam().fetched);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HeadOverHttpTest, ::testing::ValuesIn(kHeadOverHttp),
                         [](const auto& info) { return std::string(info.param.name); });

// The head picture's temporary name made predictable: what stands there (a file, a link to a
// file, a dangling link) is passed over and left as it was, and the picture still arrives.
struct PlantedCase {
    const char* name;
    bool link;
    bool dangling;
};

class PlantedDownloadTest : public LoginTest, public ::testing::WithParamInterface<PlantedCase> {};

const PlantedCase kPlantedCases[] = {
    {"File", false, false},
    {"LinkToFile", true, false},
    {"DanglingLink", true, true},
};

TEST_P(PlantedDownloadTest, TemporaryNameTakenIsPassedOver) {
    const PlantedCase& c = GetParam();
    const ScopedVariable noProxy("no_proxy", "*");
    const ScopedVariable noProxyUpper("NO_PROXY", "*");
    PlainHttpService plain;
    ASSERT_GT(plain.port, 0);
    standin::ScriptedAnswer answer;
    answer.body = R"({"code":1,"message":"ok","items":{"user":{"openid":"oPlanted","nickname":"n","headimgurl":"http://127.0.0.1:)" +
                  std::to_string(plain.port) + R"(/head.png"}}})";
    service.Script(kStatusPath, answer);
    // The path the download's temporary name takes while ScopedTemporaryNames is in force; each
    // row puts something there before the sign-in.
    const fs::path planted = HeadImageOf("oPlanted").string() + ".PLANTED.part";
    const fs::path victim = root / "victim.txt";
    fs::create_directories(planted.parent_path());
    // File plants a regular file; LinkToFile writes the victim and links the planted name to it;
    // DanglingLink links to a victim that does not exist.
    if (!c.dangling) {
        WriteFile(c.link ? victim : planted, "someone else's file");
    }
    if (c.link) {
        fs::create_symlink(victim, planted);
    }

    const ScopedTemporaryNames names;
    ASSERT_TRUE(QueryLoginStatus("STATE"));
    // Handed counts the names drawn; more than one means the client moved on to another name.
    EXPECT_GT(names.Handed(), 1) << "the planted name was tried first";
    EXPECT_TRUE(StartsWithPng(ReadFile(HeadImageOf("oPlanted")))) << "the picture arrived under its own name";
    // symlink_status looks at the link itself, not its target: a planted link must still be a
    // link.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(planted)), c.link);
    if (c.dangling) {
        // A dangling link written through would have created the victim; its absence shows the
        // download did not write through the planted name.
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    } else {
        EXPECT_EQ(ReadFile(c.link ? victim : planted), "someone else's file");
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedDownloadTest, ::testing::ValuesIn(kPlantedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Answers that are not a confirmed sign-in change nothing and save nothing.
struct NoSignInCase {
    const char* name;
    const char* body;
};

class NoSignInTest : public LoginTest, public ::testing::WithParamInterface<NoSignInCase> {};

// A confirmed sign-in needs a JSON object at the root, code as the number 1, and a user with a
// non-empty text openid; a null message is refused too, and the last four rows carry control
// characters in a name. Each row breaks one of these.
const NoSignInCase kNoSignIns[] = {
    {"Waiting", R"({"code":0,"message":"waiting","items":{}})"},
    {"CodeTwo", R"({"code":2,"items":{"user":{"openid":"oX"}}})"},
    {"ConfirmedWithoutItems", R"({"code":1,"message":"ok"})"},
    {"ConfirmedWithoutUser", R"({"code":1,"items":{}})"},
    {"ConfirmedWithoutOpenid", R"({"code":1,"items":{"user":{"nickname":"n"}}})"},
    {"ConfirmedWithEmptyOpenid", R"({"code":1,"items":{"user":{"openid":"","nickname":"n"}}})"},
    {"CodeAsString", R"({"code":"1","items":{"user":{"openid":"oX"}}})"},
    {"CodeAsBool", R"({"code":true,"items":{"user":{"openid":"oX"}}})"},
    {"MessageNull", R"({"code":1,"message":null,"items":{"user":{"openid":"oX"}}})"},
    {"OpenidNotText", R"({"code":1,"items":{"user":{"openid":["oX"]}}})"},
    {"RootArray", R"([{"code":1,"items":{"user":{"openid":"oX"}}}])"},
    {"MalformedJson", R"({"code":1,"items":{"user":{"openid":"oX")"},
    // Names the settings file could not keep would sign in only until the program ends.
    {"LineBreakInOpenid", R"({"code":1,"items":{"user":{"openid":"oX\nuserId = 0","nickname":"n"}}})"},
    {"TabInOpenid", R"({"code":1,"items":{"user":{"openid":"o\tX","nickname":"n"}}})"},
    {"CarriageReturnInName", R"({"code":1,"items":{"user":{"openid":"oX","nickname":"a\rb"}}})"},
    {"EscapeInName", R"({"code":1,"items":{"user":{"openid":"oX","nickname":"\u001b[31m"}}})"},
};

TEST_P(NoSignInTest, ChangesNothing) {
    standin::ScriptedAnswer answer;
    answer.body = GetParam().body;
    service.Script(kStatusPath, answer);
    EXPECT_FALSE(QueryLoginStatus("STATE"));
    EXPECT_FALSE(CAppContext::Instance().IsSignedIn());
    EXPECT_FALSE(fs::exists(CAppContext::Instance().ConfigFilePath()));
    // No head request: a refused answer must stop before any picture fetch, even when it names a
    // user.
    EXPECT_TRUE(service.ReceivedOn(kHeadPath).empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, NoSignInTest, ::testing::ValuesIn(kNoSignIns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
