#include "app/app_context.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <random>

#include <curl/curl.h>
#include <pwd.h>
#include <spdlog/spdlog.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "app/file_util.h"
#include "app/file_version_info.h"
#include "app/logger.h"
#include "app/machine_id.h"
#include "app/md5.h"
#include "app/simple_ini.h"
#include "app/static_tables.h"
#include "app/text_util.h"

namespace {

constexpr const char* kSection = "user";
// The settings file holds four short lines; a far larger file is not ours.
constexpr size_t kMaxConfigBytes = 1024 * 1024;
constexpr size_t kRandomIdLength = 32;
constexpr const char kIdAlphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string Md5Hex(const std::string& text)
{
    Md5 digest;
    digest.Update(text);
    return digest.HexDigest();
}

// An absolute folder from the environment, or empty.
std::wstring AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::wstring();
    }
    return Utf8ToWide(value);
}

std::wstring HomeFolder()
{
    std::wstring home = AbsoluteFromEnvironment("HOME");
    if (!home.empty()) {
        return home;
    }
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return Utf8ToWide(found->pw_dir);
    }
    return std::wstring();
}

// $XDG_CONFIG_HOME/pelzorvin, else ~/.config/pelzorvin; empty when neither is known.
std::wstring DefaultDataFolder()
{
    const std::wstring config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!config.empty()) {
        return config + L"/pelzorvin";
    }
    const std::wstring home = HomeFolder();
    return home.empty() ? std::wstring() : home + L"/.config/pelzorvin";
}


unsigned DeviceSeed()
{
    try {
        return std::random_device()();
    } catch (const std::exception&) {
        // No random source: the clock still tells machines apart well enough.
        return static_cast<unsigned>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
}

std::string RandomMachineText(unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<size_t> pick(0, sizeof(kIdAlphabet) - 2);
    std::string text;
    for (size_t i = 0; i < kRandomIdLength; ++i) {
        text += kIdAlphabet[pick(generator)];
    }
    return text;
}


// Unsafe values are written empty rather than refusing the whole save: the other keys (above
// all the machine identifier and the signed-in user) still reach the file.
void AppendSetting(std::string& text, const char* key, const std::string& value)
{
    text += key;
    text += " = ";
    if (IsStorableSetting(value)) {
        text += value;
    }
    text += "\r\n";
}

// The head image is always "<32 lower-case hex>/head.jpg" below the user folder; anything else
// in the file (an absolute path, "..") could make the program show or overwrite another file.
bool IsProgramUserImage(const std::string& value)
{
    constexpr size_t kDigestLength = 32;
    const std::string tail = "/head.jpg";
    if (value.size() != kDigestLength + tail.size() ||
        value.compare(kDigestLength, tail.size(), tail) != 0) {
        return false;
    }
    for (size_t i = 0; i < kDigestLength; ++i) {
        const char c = value[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string SystemVersion()
{
    utsname names {};
    if (::uname(&names) != 0) {
        return std::string();
    }
    return KernelReleaseVersion(names.release);
}

}  // namespace

bool IsStorableSetting(const std::string& value)
{
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

std::string KernelReleaseVersion(const std::string& release)
{
    std::string result;
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        std::string digits;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            digits += release[at++];
        }
        if (digits.empty() && part == 0) {
            return std::string();
        }
        if (part > 0) {
            result += '.';
        }
        // Drop leading zeros so the text reads as decimal numbers ("06" is 6); a missing part is 0.
        const size_t first = digits.find_first_not_of('0');
        if (first == std::string::npos) {
            result += '0';
        } else {
            result.append(digits, first, std::string::npos);
        }
        if (at < release.size() && release[at] == '.') {
            ++at;
        } else {
            at = release.size();
        }
    }
    return result;
}

CAppContext& CAppContext::Instance()
{
    static CAppContext context;
    return context;
}

bool CAppContext::Init()
{
    return Init(AppContextEnvironment());
}

bool CAppContext::Init(const AppContextEnvironment& environment)
{
    // Start from the empty state, so a second Init (tests) sees nothing of the first.
    machineId.clear();
    systemVersion.clear();
    systemArchitecture = 0;
    version.clear();
    {
        std::lock_guard<std::mutex> lock(signInMutex);
        openId.clear();
        userName.clear();
        userImage.clear();
        latestVersion.clear();
        latestVersionUrl.clear();
    }

    {
        std::lock_guard<std::mutex> lock(signInMutex);
        keepConfigFile = false;
    }
    dataFolder.clear();
    unusableDataFolder.clear();

    // Settings and logs go to the data folder or nowhere: never beside the executable, which
    // may be shared or read-only. Missing levels are made owner-only; a folder that exists is
    // used as it is.
    const std::wstring folder =
        environment.dataFolder.empty() ? DefaultDataFolder() : environment.dataFolder;
    if (!folder.empty() && EnsureDirectory(folder)) {
        dataFolder = folder;
    } else {
        unusableDataFolder = folder;
    }
    if (environment.initLogger) {
        InitLogger(dataFolder);
    }
    if (environment.initCurl) {
        curl_global_init(CURL_GLOBAL_ALL);
    }

    CFileVersionInfo versionInfo;
    if (versionInfo.Create(GetModulePath())) {
        version = versionInfo.FileVersion();
    }

    LoadConfig();

    std::string address;
    const bool hasAddress =
        environment.macAddress ? environment.macAddress(address) : GetMacAddress(address);
    if (hasAddress) {
        // Derived anew at every start; the file's "userId" is not consulted nor rewritten.
        machineId = Md5Hex(address);
    } else if (machineId.empty()) {
        const unsigned seed =
            environment.randomSeed ? environment.randomSeed() : DeviceSeed();
        machineId = Md5Hex(RandomMachineText(seed));
        // The whole context is saved, so a user signed in from the file stays signed in.
        SaveConfig();
    }

    systemVersion = SystemVersion();
    systemArchitecture = 2;
    spdlog::info("开始启动，当前版本：{}", WideToUtf8(version));
    if (dataFolder.empty()) {
        spdlog::error("the data folder cannot be used: {}", EscapeForLog(WideToUtf8(unusableDataFolder)));
        return false;
    }
    return true;
}

std::wstring CAppContext::ConfigFilePath() const
{
    return dataFolder.empty() ? std::wstring() : dataFolder + kConfigFileName;
}

bool CAppContext::LoadConfig()
{
    const std::wstring path = ConfigFilePath();
    std::string bytes;
    CSimpleIniA ini(true);
    if (path.empty() || !ReadFileBytes(path, bytes, kMaxConfigBytes) ||
        ini.LoadData(bytes.data(), bytes.size()) < 0) {
        // A file that is there but cannot be read may still hold the sign-in: it is never
        // written over (this run keeps its values in memory only).
        if (!path.empty() && FileExists(path)) {
            spdlog::warn("the settings file cannot be read and is left as it is");
            std::lock_guard<std::mutex> lock(signInMutex);
            keepConfigFile = true;
        }
        return false;
    }
    const std::string image = ini.GetValue(kSection, "userImage", "");
    machineId = ini.GetValue(kSection, "userId", "");
    std::lock_guard<std::mutex> lock(signInMutex);
    keepConfigFile = false;
    openId = ini.GetValue(kSection, "token", "");
    userName = Utf8ToWide(ini.GetValue(kSection, "userName", ""));
    userImage = IsProgramUserImage(image) ? Utf8ToWide(image) : std::wstring();
    return true;
}

void CAppContext::SaveConfig()
{
    std::lock_guard<std::mutex> lock(signInMutex);
    const std::wstring path = ConfigFilePath();
    if (path.empty() || keepConfigFile) {
        return;
    }
    // Written by hand: SimpleIni ends lines with LF on Linux, and the file's lines end in CRLF.
    std::string text = "[user]\r\n";
    if (!machineId.empty()) {
        AppendSetting(text, "userId", machineId);
    }
    AppendSetting(text, "token", openId);
    AppendSetting(text, "userName", WideToUtf8(userName));
    AppendSetting(text, "userImage", WideToUtf8(userImage));
    // A file that cannot be written is not reported; the values stay in memory for this run.
    WriteFileReplacing(path, text);
}

SignInState CAppContext::GetSignIn() const
{
    std::lock_guard<std::mutex> lock(signInMutex);
    return SignInState{openId, userName, userImage};
}

std::string CAppContext::GetOpenId() const
{
    std::lock_guard<std::mutex> lock(signInMutex);
    return openId;
}

bool CAppContext::IsSignedIn() const
{
    std::lock_guard<std::mutex> lock(signInMutex);
    return !openId.empty();
}

void CAppContext::SetSignIn(const std::string& newOpenId, const std::wstring& newUserName)
{
    std::lock_guard<std::mutex> lock(signInMutex);
    openId = newOpenId;
    userName = newUserName;
}

void CAppContext::SetUserImage(const std::wstring& newUserImage)
{
    std::lock_guard<std::mutex> lock(signInMutex);
    userImage = newUserImage;
}

void CAppContext::ClearSignIn()
{
    std::lock_guard<std::mutex> lock(signInMutex);
    openId.clear();
    userName.clear();
    userImage.clear();
}

void CAppContext::SetLatestVersion(const std::wstring& newLatestVersion, const std::wstring& url)
{
    std::lock_guard<std::mutex> lock(signInMutex);
    latestVersion = newLatestVersion;
    latestVersionUrl = url;
}

std::wstring CAppContext::GetLatestVersion() const
{
    std::lock_guard<std::mutex> lock(signInMutex);
    return latestVersion;
}

std::wstring CAppContext::GetLatestVersionUrl() const
{
    std::lock_guard<std::mutex> lock(signInMutex);
    return latestVersionUrl;
}
