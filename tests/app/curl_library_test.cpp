// libcurl waits for the first call that needs it (app/curl_library.h).

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "temp_folder.h"
#include "test_context.h"

namespace {

// Whether the process has libcurl mapped, without loading it.
bool CurlMapped() {
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

bool StartTheApplicationContext() {
    TempFolder temp;
    AppContextEnvironment environment = TestEnvironment(temp.Wide("pelzorvin"));
    environment.initCurl = true;  // libcurl's global set-up, as the program's start has it
    return CAppContext::Instance().Init(environment);
}

bool EscapeAText() {
    char* escaped = curl_easy_escape(nullptr, "a b", 3);
    const bool right = escaped != nullptr && std::strcmp(escaped, "a%20b") == 0;
    curl_free(escaped);
    return right;
}

bool ReadAnAddress() {
    CURLU* url = curl_url();
    char* host = nullptr;
    const bool right = url != nullptr &&
                       curl_url_set(url, CURLUPART_URL, "https://example.org:8443/a?b", 0) == CURLUE_OK &&
                       curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && std::strcmp(host, "example.org") == 0;
    curl_free(host);
    curl_url_cleanup(url);
    return right;
}

bool MakeAHandle() {
    CURL* handle = curl_easy_init();
    const bool right = handle != nullptr && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 1000L) == CURLE_OK &&
                       curl_easy_setopt(handle, CURLOPT_URL, "https://127.0.0.1/") == CURLE_OK &&
                       curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(3)) == CURLE_OK;
    long code = -1;
    const bool answered = right && curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 0;
    curl_easy_cleanup(handle);
    return answered;
}

struct CurlCase {
    const char* name;
    bool (*use)();
    bool loads;  // whether libcurl is mapped afterwards
};

const CurlCase kCurlCases[] = {
    {"StartOfTheProgram", StartTheApplicationContext, false},
    {"EscapingAText", EscapeAText, true},
    {"ReadingAnAddress", ReadAnAddress, true},
    {"SettingUpATransfer", MakeAHandle, true},
};

// In a process of its own: 1 when libcurl is mapped after the use, plus 2 when the use failed.
[[noreturn]] void ExitWithState(bool (*use)()) {
    const bool worked = use();
    std::_Exit((CurlMapped() ? 1 : 0) | (worked ? 0 : 2));
}

class CurlLibraryTest : public testing::TestWithParam<CurlCase> {};

// The network libraries wait for the first call that needs them; that call works as libcurl's
// own.
TEST_P(CurlLibraryTest, LoadedByTheFirstCallThatNeedsIt) {
    const CurlCase& c = GetParam();
    EXPECT_EXIT(ExitWithState(c.use), testing::ExitedWithCode(c.loads ? 1 : 0), "")
        << "exit code: 1 = libcurl mapped, 2 = the call failed";
}

INSTANTIATE_TEST_SUITE_P(Uses, CurlLibraryTest, testing::ValuesIn(kCurlCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
