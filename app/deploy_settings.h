#pragma once
// Values built into a deployment rather than into the source: a read-only INI file
// "deploy.ini" beside the executable, section "deploy". A missing file or key gives the
// defaults below; nothing here throws.

#include <string>

struct DeploySettings {
    std::string serviceBaseUrl;    // "serviceBaseUrl", ends in "/pelzorvin/"; empty: no service
    std::string signSecret;        // "signSecret"; empty: account requests fail cleanly
    std::string caBundle;          // "caBundle"; empty: the system's trust store
    std::string resourcePassword;  // "resourcePassword" of resources.zip; empty: not encrypted
    std::wstring mainTitle = L"Pelzorvin";  // "mainTitle"
};

// Reads `path`; defaults for whatever is missing.
DeploySettings LoadDeploySettings(const std::wstring& path);
// The process's settings: loaded from the executable's folder on first use.
const DeploySettings& CurrentDeploySettings();
// Tests and tools point the process at other settings (before other threads read them: the
// reference CurrentDeploySettings handed out sees the new values).
void OverrideDeploySettings(const DeploySettings& settings);
