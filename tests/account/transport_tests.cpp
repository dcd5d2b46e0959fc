// The signed transport end to end against the stand-in over real TLS.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "account/account_requests.h"
#include "account/curl_callbacks.h"
#include "account/http_transport.h"
#include "account/request_signing.h"
#include "app/app_context.h"
#include "app/deploy_settings.h"
#include "app/text_util.h"
#include "tests/account/plain_http_service.h"
#include "tests/account/service_fixture.h"
#include "tools/account-service/test_certificates.h"

namespace {

// Case rows print as their names, so test listings stay readable.
template <typename Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}


// Every request the program sends through the signed POST, with the body it must carry.
struct SignedCase {
    const char* name;
    const char* path;
    // send and body are functions so that they run inside the test, after SetUp has initialised
    // the context. send may change the context first, as the signed-in case does, and body reads
    // its machine id and version only afterwards.
    std::function<bool()> send;
    bool result;  // what the call returns against the stand-in's normal answers
    std::function<std::string()> body;
};

class SignedRequestTest : public AccountServiceTest, public ::testing::WithParamInterface<SignedCase> {};

const SignedCase kSignedCases[] = {
    {"LoginLog", "/pelzorvin/log/login", [] { return PostLoginLog(); }, true,
     [] { return ExpectedClientJson(""); }},
    {"OperationLogOfSignedInUser", "/pelzorvin/log/operation",
     [] {
         // Signing in sets the openId that the operation log's body must then carry.
         CAppContext::Instance().SetSignIn("oUser-42", L"用户");
         return PostOperationLog(L"open", L"merge", 1);
     },
     true,
     [] {
         const CAppContext& context = CAppContext::Instance();
         return "{\"fileCount\":1,\"logAction\":\"open\",\"logType\":\"merge\",\"machineId\":\"" + context.machineId +
                "\",\"openId\":\"oUser-42\",\"systemArchitecture\":2,\"systemVersion\":\"" + context.systemVersion +
                "\",\"version\":\"" + WideToUtf8(context.version) + "\"}";
     }},
    // The stand-in names the running version: no new one.
    {"VersionCheck", "/pelzorvin/system/checkversion", [] { return CheckNewVersion(); }, false,
     [] { return ExpectedClientJson(""); }},
    // No QR code was handed out for this state: not confirmed.
    {"LoginStatusPoll", "/pelzorvin/login/status", [] { return QueryLoginStatus("STATE-1"); }, false,
     [] {
         const CAppContext& context = CAppContext::Instance();
         return "{\"machineId\":\"" + context.machineId +
                "\",\"state\":\"STATE-1\",\"systemArchitecture\":2,\"systemVersion\":\"" + context.systemVersion +
                "\"}";
     }},
};

TEST_P(SignedRequestTest, ServiceReceivesExactHeadersTokenAndBody) {
    const SignedCase& row = GetParam();
    ASSERT_EQ(row.send(), row.result);

    const auto received = service.ReceivedOn(row.path);
    // Exactly one request on the path. Each header below is checked by its number of values as
    // well as by value, so a repeated header fails too.
    ASSERT_EQ(received.size(), 1u);
    const standin::ReceivedRequest& request = received[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(request.HeaderValues("Content-Type"), std::vector<std::string>{"application/json"});
    const auto timestamps = request.HeaderValues("timestamp");
    const auto tokens = request.HeaderValues("token");
    ASSERT_EQ(timestamps.size(), 1u);
    ASSERT_EQ(tokens.size(), 1u);
    ASSERT_FALSE(timestamps[0].empty());
    ASSERT_EQ(timestamps[0].find_first_not_of("0123456789"), std::string::npos);
    // The timestamp holds only digits and lies within 60 seconds of the test's own clock.
    EXPECT_LE(std::llabs(std::stoll(timestamps[0]) - static_cast<long long>(std::time(nullptr))), 60)
        << "timestamp is not the current Unix time in seconds";
    // The token is recomputed from the received timestamp, so the check does not depend on when
    // the request was made.
    EXPECT_EQ(tokens[0], MakeRequestToken(timestamps[0], secret));
    EXPECT_EQ(request.body, row.body());
    EXPECT_EQ(request.HeaderValues("Content-Length"), std::vector<std::string>{std::to_string(request.body.size())});
}

INSTANTIATE_TEST_SUITE_P(Requests, SignedRequestTest, ::testing::ValuesIn(kSignedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountServiceTest, JsonPostHeadersAreContentTypeTokenTimestampInOrder) {
    const HeaderList headers = JsonPostHeaders();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0], "Content-Type: application/json");
    ASSERT_EQ(headers[1].rfind("token: ", 0), 0u);
    ASSERT_EQ(headers[2].rfind("timestamp: ", 0), 0u);
    // 11 and 7 are the lengths of the "timestamp: " and "token: " prefixes checked above.
    const std::string timestamp = headers[2].substr(11);
    EXPECT_EQ(headers[1].substr(7), MakeRequestToken(timestamp, secret));
}

// The token pinned to values worked out apart from the program (MD5 of "1700000000secret" and
// so on), so a fault shared by the program's digest and a test recomputing it cannot hide.
TEST(RequestToken, KnownAnswers) {
    EXPECT_EQ(MakeRequestToken("1700000000", "secret"), "46644a7cda7965576eb6bd2ed6af3827");
    EXPECT_EQ(MakeRequestToken("1765740000", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
              "168a6e8708f57c00ca2e8737dc07554e");
}

TEST_F(AccountServiceTest, LongBodyArrivesWhole) {
    // 20000 bytes is more than one 4096-byte read can hand out, so the body has to arrive in
    // several pieces.
    const std::wstring type(20000, L'x');
    ASSERT_TRUE(PostOperationLog(L"init", type, 0));
    const auto received = service.ReceivedOn("/pelzorvin/log/operation");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].body.find("\"logType\":\"" + std::string(20000, 'x') + "\""), std::string::npos);
}

TEST(CurlReadFromString, HandsOutAtMost4096BytesPerCall) {
    UploadState upload;
    // 10003 bytes: two full reads of 4096, then 10003 - 8192 = 1811. The loop ends on the first
    // call that returns 0.
    upload.bytes = std::string(10000, 'a') + "end";
    std::vector<char> buffer(65536);
    std::vector<size_t> reads;
    std::string reassembled;
    for (size_t n; (n = CurlReadFromString(buffer.data(), 1, buffer.size(), &upload)) != 0;) {
        reads.push_back(n);
        reassembled.append(buffer.data(), n);
    }
    EXPECT_EQ(reads, (std::vector<size_t>{4096, 4096, 1811}));
    EXPECT_EQ(reassembled, upload.bytes);
    // A smaller buffer than 4096 bytes limits each read to it.
    upload.offset = 0;
    // size 10 times nmemb 100 is 1000 bytes, below 4096, so the whole buffer is filled and 1000 is
    // returned.
    EXPECT_EQ(CurlReadFromString(buffer.data(), 10, 100, &upload), 1000u);
}

TEST(CurlReadFromString, EmptyBodyEndsAtOnce) {
    // A default UploadState has no bytes, so the first call already returns 0 and ends the upload.
    UploadState upload;
    char buffer[16];
    EXPECT_EQ(CurlReadFromString(buffer, 1, sizeof buffer, &upload), 0u);
}

// Only status 200 is success, whatever body comes with the other statuses.
struct StatusCase {
    const char* name;
    int status;
    bool succeeds;
};

class StatusTest : public AccountServiceTest, public ::testing::WithParamInterface<StatusCase> {};

const StatusCase kStatusCases[] = {
    {"Ok200", 200, true},           {"Created201", 201, false},    {"NoContent204", 204, false},
    {"Found302", 302, false},       {"NotFound404", 404, false},   {"ServerError500", 500, false},
};

TEST_P(StatusTest, OnlyStatus200Succeeds) {
    const StatusCase& row = GetParam();
    standin::ScriptedAnswer answer;
    answer.status = row.status;
    // 204 gets no body. The others get an envelope that would count as success with status 200.
    answer.body = row.status == 204 ? "" : R"({"code":1,"message":"ok","items":{}})";
    // The 302 points back at the same service, so following it would have added a second request
    // on the path.
    answer.location = row.status == 302 ? service.BaseUrl() + "log/login" : "";
    service.Script("/pelzorvin/log/login", answer);
    service.Script("/pelzorvin/log/operation", answer);
    EXPECT_EQ(PostLoginLog(), row.succeeds);
    EXPECT_EQ(PostOperationLog(L"init", L"split", 0), row.succeeds);
    // A redirect is never followed: one request per call reached the service.
    EXPECT_EQ(service.ReceivedOn("/pelzorvin/log/login").size(), 1u);
}

TEST_P(StatusTest, LoginAndVersionAnswersCountOnlyWithStatus200) {
    const StatusCase& row = GetParam();
    standin::ScriptedAnswer login;
    login.status = row.status;
    login.body = R"({"code":1,"message":"ok","items":{"user":{"openid":"oScripted","nickname":"n","headimgurl":""}}})";
    service.Script("/pelzorvin/login/status", login);
    standin::ScriptedAnswer version;
    version.status = row.status;
    version.body = R"({"code":1,"message":"ok","items":{"systemInfo":{"version":"999.0.0.0","url":"https://example.com/d"}}})";
    service.Script("/pelzorvin/system/checkversion", version);

    EXPECT_EQ(QueryLoginStatus("S"), row.succeeds);
    EXPECT_EQ(CAppContext::Instance().IsSignedIn(), row.succeeds);
    EXPECT_EQ(CheckNewVersion(), row.succeeds);
    EXPECT_EQ(CAppContext::Instance().GetLatestVersion().empty(), !row.succeeds);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// TLS: the stand-in's own CA and certificate work; any other trust or host name does not.
struct TlsCase {
    const char* name;
    std::vector<std::string> certificateNames;
    // SystemStore hands UseService an empty bundle, leaving only whatever default trust the
    // transport falls back to.
    enum class Trust { ServiceCa, UnrelatedCa, SystemStore } trust;
    bool succeeds;
};

class TlsTest : public AccountServiceTest, public ::testing::WithParamInterface<TlsCase> {};

const TlsCase kTlsCases[] = {
    {"ServiceCertificateAndCa", {"IP:127.0.0.1", "DNS:localhost"}, TlsCase::Trust::ServiceCa, true},
    {"CertificateForAnotherHost", {"DNS:elsewhere.example", "IP:127.0.0.2"}, TlsCase::Trust::ServiceCa, false},
    {"UnrelatedCa", {"IP:127.0.0.1", "DNS:localhost"}, TlsCase::Trust::UnrelatedCa, false},
    {"SystemTrustStoreOnly", {"IP:127.0.0.1", "DNS:localhost"}, TlsCase::Trust::SystemStore, false},
};

TEST_P(TlsTest, ServerIsVerified) {
    const TlsCase& row = GetParam();
    standin::StandInOptions options = DefaultOptions();
    options.certificateNames = row.certificateNames;
    // Restarting makes the service present a certificate with this row's names. The bundle chosen
    // below decides whether the client accepts it.
    RestartService(options);
    const std::string unrelated = (root / "unrelated-ca.pem").string();
    ASSERT_TRUE(standin::WriteUnrelatedCa(unrelated));
    UseService(row.trust == TlsCase::Trust::ServiceCa     ? service.CaPath()
               : row.trust == TlsCase::Trust::UnrelatedCa ? unrelated
                                                          : std::string());

    EXPECT_EQ(PostLoginLog(), row.succeeds);
    EXPECT_EQ(DownloadLoginQrCode("STATE").empty(), !row.succeeds);
    // A refused handshake ends before any request reaches the service.
    EXPECT_EQ(service.Received().empty(), !row.succeeds);
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsTest, ::testing::ValuesIn(kTlsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountServiceTest, StalledServiceIsAbandoned) {
    // The stalled answer would be a success if the client waited for it.
    standin::ScriptedAnswer stall;
    stall.body = R"({"code":1,"message":"ok","items":{}})";
    // The answer would come after 60 s. UseStallLimits cuts the client off after about 2 s, so the
    // call fails even though the request arrived.
    stall.stallMs = 60000;
    service.Script("/pelzorvin/log/login", stall);
    UseStallLimits();
    EXPECT_FALSE(PostLoginLog());
    EXPECT_EQ(service.ReceivedOn("/pelzorvin/log/login").size(), 1u);
}

TEST_F(AccountServiceTest, OversizedAnswerIsRefused) {
    TransportLimits limits = GetTransportLimits();
    // The body below is more than 8192 bytes, twice the 4096-byte cap, so it is refused whatever
    // it contains.
    limits.maxAnswerBytes = 4096;
    SetTransportLimits(limits);
    standin::ScriptedAnswer large;
    large.body = R"({"code":1,"message":")" + std::string(8192, 'm') + R"(","items":{}})";
    service.Script("/pelzorvin/log/login", large);
    EXPECT_FALSE(PostLoginLog());
}

// Without an address or a secret nothing is sent and every request fails.
struct SettingsCase {
    const char* name;
    bool withUrl;
    bool withSecret;
};

class MissingSettingsTest : public AccountServiceTest, public ::testing::WithParamInterface<SettingsCase> {};

const SettingsCase kSettingsCases[] = {
    {"NoSecret", true, false},
    {"NoServiceAddress", false, true},
    {"Neither", false, false},
};

TEST_P(MissingSettingsTest, RequestsFailWithoutSending) {
    const SettingsCase& row = GetParam();
    DeploySettings settings;
    settings.serviceBaseUrl = row.withUrl ? service.BaseUrl() : "";
    settings.signSecret = row.withSecret ? secret : "";
    // The CA bundle is valid in every row, so only the missing address or secret can explain the
    // failure.
    settings.caBundle = service.CaPath();
    OverrideDeploySettings(settings);

    EXPECT_TRUE(DownloadLoginQrCode("STATE").empty());
    EXPECT_FALSE(QueryLoginStatus("STATE"));
    EXPECT_FALSE(PostLoginLog());
    EXPECT_FALSE(PostOperationLog(L"init", L"merge", 0));
    EXPECT_FALSE(CheckNewVersion());
    // A secret alone signs (the headers are made); the request still goes nowhere.
    EXPECT_EQ(JsonPostHeaders().empty(), !row.withSecret);
    EXPECT_TRUE(service.Received().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, MissingSettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The address the stand-in listens on for `host` as an address writes it: IPv6 loopback for
// "[::1]", else IPv4 loopback.
std::string ListeningAddress(const std::string& host) { return host == "[::1]" ? "::1" : "127.0.0.1"; }

struct AddressCase {
    const char* name;
    const char* host;
    bool sent;
};

class ServiceAddressTest : public AccountServiceTest, public ::testing::WithParamInterface<AddressCase> {};

const AddressCase kAddressCases[] = {
    // 0.0.0.0 reaches this machine, but it is no loopback name: plain http there is refused.
    {"PlainHttpElsewhereSendsNothing", "0.0.0.0", false},
    {"PlainHttpToLoopbackAddress", "127.0.0.1", true},
    {"PlainHttpToLocalhost", "localhost", true},
    {"PlainHttpToIpv6Loopback", "[::1]", true},
};

// Points the account requests at the plain-http stand-in on `host`, signed with `secret`.
void PointAtPlainService(const char* host, int port, const std::string& secret) {
    DeploySettings settings;
    // No CA bundle is set: these addresses use plain http, so only the address rule decides
    // whether anything is sent.
    settings.serviceBaseUrl = std::string("http://") + host + ":" + std::to_string(port) + "/pelzorvin/";
    settings.signSecret = secret;
    OverrideDeploySettings(settings);
}

TEST_P(ServiceAddressTest, SignedRequestsGoOnlyOverHttpsOrToLoopback) {
    const AddressCase& row = GetParam();
    // "*" exempts every host from a proxy, so a request that is allowed reaches the plain service
    // directly.
    const ScopedVariable noProxy("no_proxy", "*");
    const ScopedVariable noProxyUpper("NO_PROXY", "*");
    PlainHttpService plain(ListeningAddress(row.host).c_str());
    // A port of 0 or less means the bind failed. Only IPv6 loopback is excused, since a host may
    // lack it. Any other failure fails the test.
    if (plain.port <= 0 && std::string(row.host) == "[::1]")
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    ASSERT_GT(plain.port, 0);
    PointAtPlainService(row.host, plain.port, secret);

    ::testing::internal::CaptureStdout();
    const bool posted = PostLoginLog();
    const bool downloaded = !DownloadLoginQrCode("STATE").empty();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(posted, row.sent);
    EXPECT_EQ(downloaded, row.sent);
    EXPECT_EQ(plain.requests.load() > 0, row.sent);
    EXPECT_EQ(log.find("account service address refused, not https") != std::string::npos, !row.sent) << log;
}

INSTANTIATE_TEST_SUITE_P(Addresses, ServiceAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A proxy on this machine that only counts who connects to it, then hangs up.
class CountingProxy {
public:
    CountingProxy() {
        // Binding to port 0 on loopback lets the system pick a free port, which getsockname then
        // reads back. Any failed step leaves port at -1 and starts no thread.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        thread = std::thread([this] {
            while (!stopping) {
                pollfd waiting{listener, POLLIN, 0};
                // The 50 ms poll bounds how long the loop can go without seeing stopping, so the
                // destructor's join returns soon after the flag is set.
                if (::poll(&waiting, 1, 50) <= 0)
                    continue;
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection >= 0) {
                    // Each accepted connection is counted and closed at once, so a client that did
                    // go through the proxy fails and shows up in the count.
                    ++connections;
                    ::close(connection);
                }
            }
        });
    }
    ~CountingProxy() {
        stopping = true;
        if (thread.joinable())
            thread.join();
        if (listener >= 0)
            ::close(listener);
    }
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;

    int port = -1;
    std::atomic<int> connections{0};

private:
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

struct ProxyCase {
    const char* name;
    const char* variable;  // where libcurl finds the proxy
    const char* host;      // the service's loopback address, as the address writes it
};


class LoopbackProxyTest : public AccountServiceTest, public ::testing::WithParamInterface<ProxyCase> {};

const ProxyCase kProxyCases[] = {
    {"HttpProxyLoopbackAddress", "http_proxy", "127.0.0.1"},
    {"HttpProxyLocalhost", "http_proxy", "localhost"},
    {"AllProxyLoopbackAddress", "all_proxy", "127.0.0.1"},
    // curl gives the host of http://[::1]:port/ with its brackets.
    {"HttpProxyIpv6Loopback", "http_proxy", "[::1]"},
    {"AllProxyIpv6Loopback", "all_proxy", "[::1]"},
};

// The local stand-in service is reached directly, whatever proxy the environment names: the
// signed request and the picture download never go to the proxy.
TEST_P(LoopbackProxyTest, RequestsToLoopbackNeverGoThroughAProxy) {
    const ProxyCase& row = GetParam();
    CountingProxy proxy;
    ASSERT_GT(proxy.port, 0);
    // Removing both no_proxy spellings leaves nothing to exempt loopback, so only the program's
    // own handling can keep requests away from the proxy.
    const ScopedVariable noProxy("no_proxy", std::nullopt);
    const ScopedVariable noProxyUpper("NO_PROXY", std::nullopt);
    // The proxy variable names the counting proxy, so any request routed through it adds to
    // connections.
    const ScopedVariable named(row.variable, "http://127.0.0.1:" + std::to_string(proxy.port));
    PlainHttpService plain(ListeningAddress(row.host).c_str());
    if (plain.port <= 0 && std::string(row.host) == "[::1]")
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    ASSERT_GT(plain.port, 0);
    PointAtPlainService(row.host, plain.port, secret);

    EXPECT_TRUE(PostLoginLog());
    EXPECT_FALSE(DownloadLoginQrCode("STATE").empty());
    // Exactly two requests, one POST and one picture GET, must reach the plain service, and none
    // may reach the proxy.
    EXPECT_EQ(plain.requests.load(), 2);
    EXPECT_EQ(proxy.connections.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Proxies, LoopbackProxyTest, ::testing::ValuesIn(kProxyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
