#include "account/account_requests.h"

#include <chrono>
#include <filesystem>
#include <string>

#include "account/account_records.h"
#include "account/answer_checks.h"
#include "account/http_transport.h"
#include "account/service_address.h"
#include "app/app_context.h"
#include "app/data_paths.h"
#include "app/deploy_settings.h"
#include "app/file_util.h"
#include "app/md5.h"
#include "app/text_util.h"

namespace {

const wchar_t kHeadImageName[] = L"head.jpg";

// A code lives three minutes on the login window; a picture this old is on show nowhere.
constexpr std::chrono::minutes kQrPictureLifetime{10};

// A picture this client downloaded: a GUID text and ".png" (other files are left alone).
bool IsQrPictureName(const std::string& name) {
    constexpr size_t kGuidLength = 36;
    if (name.size() != kGuidLength + 4 || name.compare(kGuidLength, 4, ".png") != 0) {
        return false;
    }
    for (size_t i = 0; i < kGuidLength; ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!(hex || c == '-')) {
            return false;
        }
    }
    return true;
}

// Removes the QR pictures of earlier sign-ins so the download folder does not grow for ever.
// Failures are ignored: a picture left behind costs only space.
void RemoveOldQrPictures(const std::wstring& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(WideToUtf8(folder)), error)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || !IsQrPictureName(entry.path().filename().string())) {
            continue;
        }
        const auto written = entry.last_write_time(entryError);
        if (!entryError && now - written > kQrPictureLifetime) {
            fs::remove(entry.path(), entryError);
        }
    }
}

std::wstring UserDirNameFor(const std::string& openId) {
    Md5 md5;
    md5.Update(openId);
    return AnsiToWide(md5.HexDigest());
}

// POSTs a request record; true with status 200.
bool PostRecord(const std::string& path, const std::string& json, std::string& answer) {
    const std::string url = ServiceUrl(path);
    return !url.empty() && HttpPostJson(url, AnsiToWide(json), answer);
}

// Fetches the user's head image into their folder. On failure the picture the folder already
// holds (from an earlier sign-in of the same user) stays and is used; another user's never is.
std::wstring FetchHeadImage(const std::wstring& dirName, const std::wstring& address) {
    const std::wstring userFolder = GetUserFolder();
    if (userFolder.empty()) {
        return {};
    }
    const std::wstring folder = userFolder + L"/" + dirName;
    if (!EnsureDirectory(folder)) {
        return {};
    }
    const std::wstring path = folder + L"/" + kHeadImageName;
    const std::string url = WideToAnsi(address);
    // Fetched the way the signed requests go: what the user is shown, and the request that asks
    // for it, are nobody else's to see or change on the way.
    if (IsPrivateServiceAddress(url) && HttpDownloadImage(url, path)) {
        return dirName + L"/" + kHeadImageName;
    }
    return FileExists(path) ? dirName + L"/" + kHeadImageName : std::wstring();
}

bool QueryLoginStatusUnguarded(const std::string& stateToken) {
    CAppContext& context = CAppContext::Instance();
    LoginStatusRequest request;
    request.systemVersion = context.systemVersion;
    request.machineId = context.machineId;
    request.systemArchitecture = context.systemArchitecture;
    request.state = stateToken;

    std::string answer;
    LoginStatusResponse response;
    if (!PostRecord("login/status", ToJson(request), answer) || !ParseLoginStatusResponse(answer, response) ||
        response.code != 1) {
        return false;
    }
    // A confirmation that names nobody cannot sign anybody in; one whose names could not be
    // kept in the settings file would sign in only until the program ends.
    const std::string openId = WideToAnsi(response.user.openid);
    if (openId.empty() || !IsStorableSetting(openId) ||
        !IsStorableSetting(WideToUtf8(response.user.nickname))) {
        return false;
    }
    // The picture comes first, so the user appears with it at once; no lock is held across the
    // transfer.
    const std::wstring userImage = FetchHeadImage(UserDirNameFor(openId), response.user.headimgurl);
    context.SetSignIn(openId, response.user.nickname);
    context.SetUserImage(userImage);
    context.SaveConfig();
    return true;
}

bool CheckNewVersionUnguarded() {
    ClientInfo info;
    info.FillFromContext();
    std::string answer;
    CheckVersionResponse response;
    if (!PostRecord("system/checkversion", ToJson(info), answer) || !ParseCheckVersionResponse(answer, response) ||
        response.code != 1) {
        return false;
    }
    const SystemInfo& latest = response.systemInfo;
    // An update fetched over plain http could be swapped on the way: such an address is no update.
    if (!IsNewerVersion(latest.version, CAppContext::Instance().version) ||
        !IsPrivateServiceAddress(WideToAnsi(latest.url))) {
        return false;
    }
    CAppContext::Instance().SetLatestVersion(latest.version, latest.url);
    return true;
}

// Requests end at this boundary: whatever goes wrong inside is their failure result.
template <typename Result, typename Request>
Result Guarded(Result failure, Request request) {
    try {
        return request();
    } catch (...) {
        return failure;
    }
}

}  // namespace

std::wstring DownloadLoginQrCode(const std::string& stateToken) {
    return Guarded(std::wstring(), [&]() -> std::wstring {
        const std::string secret = CurrentDeploySettings().signSecret;
        const std::string base = ServiceUrl("login/qrcode");
        if (secret.empty() || base.empty()) {
            return {};
        }
        const CAppContext& context = CAppContext::Instance();
        const std::string timestamp = UnixTimeString();
        const std::string query = QueryString({{"machineId", context.machineId},
                                             {"state", stateToken},
                                             {"systemArchitecture", std::to_string(context.systemArchitecture)},
                                             {"systemVersion", context.systemVersion},
                                             {"timestamp", timestamp},
                                             {"token", MakeRequestToken(timestamp, secret)}});
        // Without the download folder there is nowhere sensible to put the picture.
        const std::wstring folder = GetCacheFolder("download");
        if (query.empty() || folder.empty()) {
            return {};
        }
        RemoveOldQrPictures(folder);
        const std::string url = base + "?" + query;
        const std::wstring path = folder + L"/" + AnsiToWide(NewGuidString()) + L".png";
        return HttpDownloadImage(url, path) ? path : std::wstring();
    });
}

bool QueryLoginStatus(const std::string& stateToken) {
    return Guarded(false, [&] { return QueryLoginStatusUnguarded(stateToken); });
}

std::wstring GetUserDirName() {
    return Guarded(std::wstring(), [] { return UserDirNameFor(CAppContext::Instance().GetOpenId()); });
}

bool PostLoginLog() {
    return Guarded(false, [] {
        ClientInfo info;
        info.FillFromContext();
        std::string answer;
        return PostRecord("log/login", ToJson(info), answer);
    });
}

bool PostOperationLog(const std::wstring& action, const std::wstring& type, int fileCount) {
    return Guarded(false, [&] {
        OperationLogRequest request;
        request.FillFromContext();
        request.logAction = WideToAnsi(action);
        request.logType = WideToAnsi(type);
        request.fileCount = fileCount;
        std::string answer;
        return PostRecord("log/operation", ToJson(request), answer);
    });
}

bool CheckNewVersion() {
    return Guarded(false, [] { return CheckNewVersionUnguarded(); });
}
