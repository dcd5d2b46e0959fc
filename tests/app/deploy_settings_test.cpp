/*
 * Checks that LoadDeploySettings takes keys only from the [deploy] section of an ini file, with
 * key names in any case. A missing, oversized, folder or garbage file gives the defaults: empty
 * strings and the title "Pelzorvin". Each case writes deploy.ini into a fresh temporary folder and
 * compares all five fields. Separate tests check that OverrideDeploySettings changes what
 * CurrentDeploySettings refers to.
 */
#include "app/deploy_settings.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

struct DeployCase {
    const char* name;
    const char* text;  // the file's content; nullptr: no file
    // The length is needed because building the string from the pointer alone would stop at the
    // first NUL in kGarbage.
    size_t length;     // of `text`, which may hold NUL bytes
    DeploySettings expected;
};

// The title defaults to the one the loader keeps when mainTitle is missing or empty.
DeploySettings Expected(const char* url, const char* secret, const char* ca, const char* password,
                        const wchar_t* title = L"Pelzorvin")
{
    return DeploySettings{url, secret, ca, password, title};
}

// One file covers several rules: a comment line is skipped, the same key under another section is
// ignored, an upper-case key still matches, the CRLF ending is trimmed, "=", ";" and "#" inside a
// value are kept, and a UTF-8 title comes back as wide text.
const char kFull[] =
    "; written by the run script\n"
    "[other]\nsignSecret = not this one\n"
    "[deploy]\n"
    "serviceBaseUrl = https://127.0.0.1:8443/pelzorvin/\n"
    "SIGNSECRET = 0123456789abcdefghijkl\r\n"
    "caBundle = /tmp/ca.pem\n"
    "resourcePassword = p=a;s#s\n"
    "mainTitle = PDF 工具箱\n";
// An empty mainTitle counts as missing, so the default title stays.
const char kPartial[] = "[deploy]\nsignSecret = s\nmainTitle =\n";
// This holds a NUL byte, invalid UTF-8 bytes, an unclosed section header and a line with no key.
const char kGarbage[] = "\0\xff\xfe garbage [deploy\n=\n";

const DeployCase kDeployCases[] = {
    {"MissingFile", nullptr, 0, Expected("", "", "", "")},
    {"AllKeysAnyCase", kFull, sizeof(kFull) - 1,
     Expected("https://127.0.0.1:8443/pelzorvin/", "0123456789abcdefghijkl", "/tmp/ca.pem",
              "p=a;s#s", L"PDF 工具箱")},
    {"MissingKeysAndEmptyTitleKeepDefaults", kPartial, sizeof(kPartial) - 1,
     Expected("", "s", "", "")},
    {"Garbage", kGarbage, sizeof(kGarbage) - 1, Expected("", "", "", "")},
};

class DeploySettingsTest : public testing::TestWithParam<DeployCase> {};

TEST_P(DeploySettingsTest, ReadsDeploySectionWithDefaults)
{
    const DeployCase& c = GetParam();
    TempFolder temp;
    // With a null text no file is written, so the loader meets a missing path.
    if (c.text != nullptr) {
        temp.Write("deploy.ini", std::string(c.text, c.length));
    }
    const DeploySettings settings = LoadDeploySettings(temp.Wide("deploy.ini"));
    EXPECT_EQ(settings.serviceBaseUrl, c.expected.serviceBaseUrl);
    EXPECT_EQ(settings.signSecret, c.expected.signSecret);
    EXPECT_EQ(settings.caBundle, c.expected.caBundle);
    EXPECT_EQ(settings.resourcePassword, c.expected.resourcePassword);
    EXPECT_EQ(settings.mainTitle, c.expected.mainTitle);
}

INSTANTIATE_TEST_SUITE_P(Files, DeploySettingsTest, testing::ValuesIn(kDeployCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeploySettings, OversizedFileOrFolderGivesDefaults)
{
    TempFolder temp;
    // A value of 1 MiB pushes the file past the loader's size limit, and the whole file is refused
    // rather than cut short.
    temp.Write("huge.ini", "[deploy]\nsignSecret = " + std::string(1 << 20, 'x') + "\n");
    EXPECT_EQ(LoadDeploySettings(temp.Wide("huge.ini")).signSecret, "");
    EXPECT_EQ(LoadDeploySettings(temp.Wide()).signSecret, "") << "a folder is no settings file";
}

TEST(DeploySettings, OverrideReplacesCurrent)
{
    DeploySettings settings;
    settings.serviceBaseUrl = "https://127.0.0.1:1/pelzorvin/";
    settings.mainTitle = L"测试";
    OverrideDeploySettings(settings);
    const DeploySettings& current = CurrentDeploySettings();
    EXPECT_EQ(current.serviceBaseUrl, "https://127.0.0.1:1/pelzorvin/");
    EXPECT_EQ(current.mainTitle, L"测试");
    settings.serviceBaseUrl = "https://127.0.0.1:2/pelzorvin/";
    OverrideDeploySettings(settings);
    // `current` was taken before the second override and still shows the new value, so the
    // override changes the same object in place.
    EXPECT_EQ(current.serviceBaseUrl, "https://127.0.0.1:2/pelzorvin/");
}

}  // namespace
