// Answers of the account service as a hostile or broken server may send them: the JSON readers
// and the checks made before acting on an answer never crash, and a record read from an answer
// passes the same checks the requests apply.

#include <cstdint>
#include <string>

#include "account/account_records.h"
#include "account/answer_checks.h"
#include "app/text_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    LoginStatusResponse login;
    if (ParseLoginStatusResponse(text, login)) {
        IsWebAddress(WideToAnsi(login.user.headimgurl));
        WideToAnsi(login.user.openid);
        WideToUtf8(login.user.nickname);
    }
    CheckVersionResponse version;
    if (ParseCheckVersionResponse(text, version)) {
        IsNewerVersion(version.systemInfo.version, L"1.0.0.0");
        IsWebAddress(WideToAnsi(version.systemInfo.url));
    }
    LooksLikeImage(text);
    IsWebAddress(text);
    const std::wstring wide = Utf8ToWide(text);
    const size_t middle = wide.size() / 2;
    IsNewerVersion(wide.substr(0, middle), wide.substr(middle));
    return 0;
}
