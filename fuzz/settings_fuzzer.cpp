// The settings file "conf.dat" as a damaged disk or a hand edit may leave it: reading it never
// fails badly, and whatever was read is written back and read again unchanged.

#include <cstdint>
#include <string>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "fuzz/fuzz_support.h"

namespace {

// A data folder of this process, made once; conf.dat in it is replaced by every input.
const std::wstring& DataFolder() {
    static const std::wstring folder = [] {
        AppContextEnvironment environment;
        environment.dataFolder = Utf8ToWide(fuzz::ScratchFolder("settings").string());
        environment.macAddress = [](std::string& text) {
            text = "00-11-22-33-44-55";
            return true;
        };
        environment.initLogger = false;
        environment.initCurl = false;
        CAppContext::Instance().Init(environment);
        return environment.dataFolder;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::Check;
    CAppContext& context = CAppContext::Instance();
    const std::wstring conf = DataFolder() + L"/conf.dat";
    Check(WriteFileReplacing(conf, std::string(reinterpret_cast<const char*>(data), size)));
    if (!context.LoadConfig())
        return 0;
    const SignInState read = context.GetSignIn();
    const std::string id = context.machineId;

    // A value the file cannot keep is written empty; every other one comes back as it was.
    context.SaveConfig();
    Check(context.LoadConfig());
    const SignInState again = context.GetSignIn();
    const auto kept = [](const std::string& value, const std::string& back) {
        return back == (IsStorableSetting(value) ? value : std::string());
    };
    Check(kept(read.openId, again.openId));
    Check(kept(WideToUtf8(read.userName), WideToUtf8(again.userName)));
    Check(kept(WideToUtf8(read.userImage), WideToUtf8(again.userImage)));
    Check(kept(id, context.machineId));
    return 0;
}
