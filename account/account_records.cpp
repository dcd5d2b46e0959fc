/*
 * Builds the compact JSON bodies of the account service's requests and reads its answers into
 * plain records. Requests go through ordered_json, so members come out in the order they are
 * inserted, and each writer inserts them alphabetically. Dump then turns the tree into the exact
 * text that is sent. Answers pass through ParseEnvelope, which reads the shared code and message
 * and points at one record inside "items". A record reader then fills each text field through
 * ReadText. Every reader reports a wrongly typed member as false, while absent members just leave
 * their defaults.
 */
#include "account/account_records.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/app_context.h"
#include "app/text_util.h"

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// The service checks bodies byte for byte against its own copy: compact, and never a throw on
// text that is not valid UTF-8.
std::string Dump(const OrderedJson& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A present "code" must be a whole number that fits an int.
bool ReadCode(const Json& object, int& code) {
    // An absent code is not an error: it reads as 0 and the answer still counts as well formed.
    const auto found = object.find("code");
    if (found == object.end()) {
        code = 0;
        return true;
    }
    // nlohmann counts unsigned values as integers too, so this branch keeps to signed ones and
    // range-checks them. For example, -5 gives -5, while -3000000000 makes the answer malformed.
    if (found->is_number_integer() && !found->is_number_unsigned()) {
        const auto value = found->get<int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return false;
        }
        code = static_cast<int>(value);
        return true;
    }
    // Non-negative integers in parsed text arrive as unsigned, so a code such as 1 takes this
    // path, and only the upper bound needs checking.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
            return false;
        }
        code = static_cast<int>(value);
        return true;
    }
    // A code written as a float is taken only when it is whole and in range: 1.0 gives 1, while
    // 1.5, NaN or 1e12 make the answer malformed.
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value || value < std::numeric_limits<int>::min() ||
            value > std::numeric_limits<int>::max()) {
            return false;
        }
        code = static_cast<int>(value);
        return true;
    }
    return false;
}

// A present text member must be a string.
bool ReadText(const Json& object, const char* name, std::wstring& text) {
    const auto found = object.find(name);
    if (found == object.end()) {
        text.clear();
        return true;
    }
    if (!found->is_string()) {
        return false;
    }
    // The member arrives as UTF-8 and is stored wide, as the record fields are.
    text = Utf8ToWide(found->get_ref<const std::string&>());
    return true;
}

// The object under `name`, or nullptr when it is absent or not an object.
const Json* FindObject(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_object()) {
        return nullptr;
    }
    // The pointer refers into `object`, so it is valid only while that tree lives.
    return &*found;
}

// The envelope shared by every answer; `record` is "items"'s member of the given name.
bool ParseEnvelope(const std::string& text, const char* recordName, int& code, std::wstring& message,
                   const Json*& record, Json& root) {
    // Parsing without exceptions yields a discarded value on bad text instead of throwing. `root`
    // belongs to the caller so that `record`, which points into it, stays valid after the return.
    root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return false;
    }
    if (!ReadCode(root, code) || !ReadText(root, "message", message)) {
        return false;
    }
    const Json* items = FindObject(root, "items");
    // A missing or non-object "items" still counts as a well-formed answer. The record pointer is
    // then null, and the record reader leaves its defaults.
    record = items != nullptr ? FindObject(*items, recordName) : nullptr;
    return true;
}

bool ReadUserInfo(const Json* object, UserInfo& user) {
    // The record is reset first, so an absent record leaves every field empty rather than whatever
    // the caller held.
    user = UserInfo{};
    if (object == nullptr) {
        return true;
    }
    // Reading stops at the first text member that is not a string, and the false result makes the
    // caller drop the whole record.
    return ReadText(*object, "openid", user.openid) && ReadText(*object, "headimgurl", user.headimgurl) &&
           ReadText(*object, "nickname", user.nickname);
}

bool ReadSystemInfo(const Json* object, SystemInfo& info) {
    info = SystemInfo{};
    if (object == nullptr) {
        return true;
    }
    return ReadText(*object, "version", info.version) && ReadText(*object, "url", info.url) &&
           ReadText(*object, "description", info.description);
}

// Insertion order here is the order on the wire, so a new member must go in at its alphabetical
// place.
void PutClientInfo(OrderedJson& json, const ClientInfo& info) {
    json["machineId"] = info.machineId;
    json["openId"] = info.openId;
    json["systemArchitecture"] = info.systemArchitecture;
    json["systemVersion"] = info.systemVersion;
    json["version"] = info.version;
}

}  // namespace

void ClientInfo::FillFromContext() {
    CAppContext& context = CAppContext::Instance();
    systemVersion = context.systemVersion;
    machineId = context.machineId;
    systemArchitecture = context.systemArchitecture;
    openId = context.GetOpenId();
    // The context keeps the version wide, while the request record carries narrow text.
    version = WideToAnsi(context.version);
}

std::string ToJson(const ClientInfo& info) {
    OrderedJson json = OrderedJson::object();
    PutClientInfo(json, info);
    return Dump(json);
}

std::string ToJson(const LoginStatusRequest& request) {
    OrderedJson json = OrderedJson::object();
    json["machineId"] = request.machineId;
    // Unlike ClientInfo, this request has no openId or version, but its four members still go in
    // alphabetical order.
    json["state"] = request.state;
    json["systemArchitecture"] = request.systemArchitecture;
    json["systemVersion"] = request.systemVersion;
    return Dump(json);
}

std::string ToJson(const OperationLogRequest& request) {
    // Alphabetical order puts the log's own members around the client's.
    OrderedJson json = OrderedJson::object();
    json["fileCount"] = request.fileCount;
    json["logAction"] = request.logAction;
    json["logType"] = request.logType;
    PutClientInfo(json, request);
    return Dump(json);
}

// The answer is read into a local record and copied out only on success, so a malformed answer
// leaves `response` at its defaults rather than half read.
bool ParseLoginStatusResponse(const std::string& text, LoginStatusResponse& response) {
    response = LoginStatusResponse{};
    Json root;
    const Json* user = nullptr;
    LoginStatusResponse read;
    // ReadUserInfo runs only after the envelope has parsed, because `user` points into `root`,
    // which must outlive this read.
    if (!ParseEnvelope(text, "user", read.code, read.message, user, root) || !ReadUserInfo(user, read.user)) {
        return false;
    }
    response = read;
    return true;
}

bool ParseCheckVersionResponse(const std::string& text, CheckVersionResponse& response) {
    // This follows the same pattern as the login answer, with "systemInfo" as the record under
    // "items".
    response = CheckVersionResponse{};
    Json root;
    const Json* systemInfo = nullptr;
    CheckVersionResponse read;
    if (!ParseEnvelope(text, "systemInfo", read.code, read.message, systemInfo, root) ||
        !ReadSystemInfo(systemInfo, read.systemInfo)) {
        return false;
    }
    response = read;
    return true;
}
