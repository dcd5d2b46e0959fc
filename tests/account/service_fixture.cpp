/*
 * Builds the AccountServiceTest fixture. SetUp exempts loopback from any environment proxy, makes
 * a unique temporary root, initialises CAppContext with a data folder under it and a fixed MAC
 * address, draws a random 64-digit hex signing secret, and starts the service. RestartService and
 * UseService keep the deployment settings pointing at whichever service instance and CA bundle is
 * current. TearDown undoes this in reverse. The file also holds the file helpers and the client
 * JSON that the service should receive.
 */
#include "tests/account/service_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "account/http_transport.h"
#include "app/app_context.h"
#include "app/deploy_settings.h"
#include "app/md5.h"
#include "app/text_util.h"

namespace {

std::string RandomHex(size_t length) {
    std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // Each digit indexes kHex with a fresh std::random_device value taken modulo 16, so every
        // fixture run signs with a different secret.
        text.push_back(kHex[device() % 16]);
    }
    return text;
}

}  // namespace

bool StartsWithPng(const std::string& bytes) {
    // rfind with a start position of 0 can only find a match that begins at 0, so this is a prefix
    // test that scans nothing else.
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

void AccountServiceTest::SetUp() {
    // The stand-in is on loopback; a proxy from the environment must not sit in between.
    noProxy.emplace("no_proxy", "127.0.0.1,localhost");
    // libcurl reads both spellings of the variable, so both are set. The optionals restore the
    // previous values in TearDown.
    noProxyUpper.emplace("NO_PROXY", "127.0.0.1,localhost");

    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "pz-account-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why it gets the mutable buffer of a
    // std::string. A null result means no folder was made, and the test stops.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    dataFolder = root / "data";

    AppContextEnvironment environment;
    environment.dataFolder = Utf8ToWide(dataFolder.string());
    // A fixed MAC address is handed to the context instead of the host's.
    environment.macAddress = [](std::string& text) {
        text = "02-00-5e-10-20-30";
        return true;
    };
    environment.initLogger = false;
    ASSERT_TRUE(CAppContext::Instance().Init(environment));

    // The secret must exist before RestartService, because DefaultOptions and UseService both copy
    // it.
    secret = RandomHex(64);
    RestartService(DefaultOptions());
}

void AccountServiceTest::UseStallLimits() {
    TransportLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.totalTimeoutMs = 2000;
    limits.lowSpeedSeconds = 2;
    SetTransportLimits(limits);
}

void AccountServiceTest::TearDown() {
    // The service is stopped before its folder under root is deleted, and the global settings and
    // limits are reset so the next test starts from the defaults.
    service.Stop();
    OverrideDeploySettings(DeploySettings());
    SetTransportLimits(TransportLimits());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    noProxyUpper.reset();
    noProxy.reset();
}

standin::StandInOptions AccountServiceTest::DefaultOptions() const {
    standin::StandInOptions options;
    options.secret = secret;
    options.folder = (root / "service").string();
    return options;
}

void AccountServiceTest::RestartService(standin::StandInOptions options) {
    service.Stop();
    std::filesystem::create_directories(options.folder);
    // Start runs in the folder created just above. The settings then switch to this instance's CA,
    // since a restart can make a new one.
    ASSERT_TRUE(service.Start(options));
    UseService(service.CaPath());
}

void AccountServiceTest::UseService(const std::string& caBundle) {
    DeploySettings settings;
    settings.serviceBaseUrl = service.BaseUrl();
    settings.signSecret = secret;
    settings.caBundle = caBundle;
    OverrideDeploySettings(settings);
}

// This must match what ToJson writes for ClientInfo: keys in alphabetical order and
// systemArchitecture as the number 2. openId is pasted in without escaping, so callers pass only
// plain text.
std::string ExpectedClientJson(const std::string& openId) {
    const CAppContext& context = CAppContext::Instance();
    return "{\"machineId\":\"" + context.machineId + "\",\"openId\":\"" + openId +
           "\",\"systemArchitecture\":2,\"systemVersion\":\"" + context.systemVersion + "\",\"version\":\"" +
           WideToUtf8(context.version) + "\"}";
}

std::wstring AccountServiceTest::UserFolderOf(const std::string& openId) const {
    Md5 md5;
    md5.Update(openId);
    // The user folder is named by the MD5 hex digest of the openId, under data/user in the
    // context's data folder.
    return Utf8ToWide((dataFolder / "user" / md5.HexDigest()).string());
}

std::string AccountServiceTest::ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void AccountServiceTest::WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Parent folders are created first, so a test can write into a user folder that does not exist
    // yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}
