#pragma once
// The account service's request and answer records and their JSON forms. Request JSON is
// compact with members in alphabetical order of their names; numbers stay JSON numbers.
// Pure functions, never throw, callable on any thread (FillFromContext reads CAppContext under
// its lock).

#include <string>

// Who asks: sent with the login and operation logs and the version check.
struct ClientInfo {
    std::string systemVersion;
    std::string machineId;
    int systemArchitecture = 0;
    std::string openId;
    std::string version;

    void FillFromContext();
};

struct LoginStatusRequest {
    std::string systemVersion;
    std::string machineId;
    int systemArchitecture = 0;
    std::string state;  // the state token of the QR code being polled
};

struct OperationLogRequest : ClientInfo {
    std::string logAction;  // "init" when a tool opens, "open" when it saves
    std::string logType;    // the card's key
    int fileCount = 0;
};

struct UserInfo {
    std::wstring openid;
    std::wstring headimgurl;
    std::wstring nickname;
};

struct LoginStatusResponse {
    int code = 0;  // 1: scanned and confirmed
    std::wstring message;
    UserInfo user;
};

struct SystemInfo {
    std::wstring version;
    std::wstring url;
    std::wstring description;
};

struct CheckVersionResponse {
    int code = 0;  // 1: success
    std::wstring message;
    SystemInfo systemInfo;
};

std::string ToJson(const ClientInfo& info);
std::string ToJson(const LoginStatusRequest& request);
std::string ToJson(const OperationLogRequest& request);

// Read an answer. False when it is malformed: not a JSON object, or a member present with the
// wrong type ("code" not an integer, a text member not a string). Absent members leave their
// fields empty (code 0); an absent or non-object "items", "user" or "systemInfo" leaves the
// record empty.
bool ParseLoginStatusResponse(const std::string& text, LoginStatusResponse& response);
bool ParseCheckVersionResponse(const std::string& text, CheckVersionResponse& response);
