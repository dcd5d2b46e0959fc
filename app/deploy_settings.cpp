#include "app/deploy_settings.h"

#include <mutex>
#include <optional>

#include "app/file_util.h"
#include "app/simple_ini.h"
#include "app/text_util.h"

namespace {

constexpr const char* kSection = "deploy";
// A deployment file is a handful of lines; anything far larger is not one.
constexpr size_t kMaxDeployFileBytes = 64 * 1024;

std::mutex settingsMutex;
std::optional<DeploySettings> currentSettings;

void ReadText(const CSimpleIniA& ini, const char* key, std::string& value)
{
    if (const char* text = ini.GetValue(kSection, key, nullptr)) {
        value = text;
    }
}

}  // namespace

DeploySettings LoadDeploySettings(const std::wstring& path)
{
    DeploySettings settings;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kMaxDeployFileBytes)) {
        return settings;
    }
    CSimpleIniA ini(true);
    if (ini.LoadData(bytes.data(), bytes.size()) < 0) {
        return settings;
    }
    ReadText(ini, "serviceBaseUrl", settings.serviceBaseUrl);
    ReadText(ini, "signSecret", settings.signSecret);
    ReadText(ini, "caBundle", settings.caBundle);
    ReadText(ini, "resourcePassword", settings.resourcePassword);
    std::string title;
    ReadText(ini, "mainTitle", title);
    // An empty title would leave the main window nameless: keep the default then.
    if (!title.empty()) {
        settings.mainTitle = Utf8ToWide(title);
    }
    return settings;
}

const DeploySettings& CurrentDeploySettings()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!currentSettings) {
        // Without a known executable folder a relative "deploy.ini" would come from wherever
        // the program was started: use the defaults instead.
        const std::wstring folder = GetModuleFolder();
        currentSettings = folder.empty() ? DeploySettings() : LoadDeploySettings(folder + L"deploy.ini");
    }
    return *currentSettings;
}

void OverrideDeploySettings(const DeploySettings& settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    currentSettings = settings;
}
