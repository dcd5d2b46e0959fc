#pragma once
// The account service's requests. Each is one blocking call meant for MiscThread (it may take
// up to the transport's time limits); results land in CAppContext under its lock. Never throw:
// a transport failure, a status other than 200 or a malformed answer is the failure result.
// Without a service address or signing secret in the deployment settings every request fails
// at once.

#include <string>

// Downloads a login QR picture for `stateToken` into "cache/download/<guid>.png" of the data
// folder. Returns its path, or an empty string on failure (no file is left behind). Pictures of
// earlier codes there that are older than ten minutes are removed first.
std::wstring DownloadLoginQrCode(const std::string& stateToken);

// Polls whether the QR code of `stateToken` was scanned and confirmed. True when it was and the
// answer names a user (non-empty "openid"): the user is then signed in, the head image fetched
// into the user's folder as "head.jpg" when possible, and the settings file saved. False
// otherwise (not yet confirmed, failure), with nothing changed.
bool QueryLoginStatus(const std::string& stateToken);

// The signed-in user's folder name: 32 lower-case hexadecimal characters of MD5(openId).
std::wstring GetUserDirName();

// Sends the login log. True when the service took it (status 200).
bool PostLoginLog();

// Sends an operation log: `action` ("init" or "open"), `type` (the tool's key), file count.
// True when the service took it (status 200).
bool PostOperationLog(const std::wstring& action, const std::wstring& type, int fileCount);

// Asks for the latest version. True only when the service names a version newer than the
// running one together with an http or https download address; both are then stored as
// CAppContext's latest version and address. False otherwise, with nothing stored.
bool CheckNewVersion();
