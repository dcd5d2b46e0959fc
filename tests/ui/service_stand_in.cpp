/*
 * Runs the account service on loopback for window tests and points the program's deployment
 * settings at it. The constructor overrides the settings only after the service has started, so a
 * failed start leaves them untouched and Started() false. The destructor stops the service and
 * restores default settings, so the override lasts exactly as long as one instance. OperationLogs
 * reads back the requests received on the operation-log path.
 */
#include "tests/ui/service_stand_in.h"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "app/deploy_settings.h"

ServiceStandIn::ServiceStandIn(const std::filesystem::path& folder) {
    // The stand-in is on loopback; a proxy from the environment must not sit in between.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    standin::StandInOptions options;
    options.secret = "ui-tests-secret-0123456789abcdef";
    options.folder = (folder / "service").string();
    std::filesystem::create_directories(options.folder);
    // On failure this returns before the override, but the destructor still calls Stop and resets
    // the settings.
    started = service.Start(options);
    if (!started)
        return;
    DeploySettings settings;
    settings.serviceBaseUrl = service.BaseUrl();
    settings.signSecret = options.secret;
    settings.caBundle = service.CaPath();
    OverrideDeploySettings(settings);
}

ServiceStandIn::~ServiceStandIn() {
    service.Stop();
    OverrideDeploySettings(DeploySettings());
}

std::vector<ReceivedOperationLog> ServiceStandIn::OperationLogs() const {
    std::vector<ReceivedOperationLog> logs;
    for (const standin::ReceivedRequest& request : service.ReceivedOn("/pelzorvin/log/operation")) {
        // With no callback and exceptions off, a malformed body parses to a discarded value, which
        // is not an object. Such a request still adds an entry with empty strings and fileCount
        // -1. A missing key falls back the same way through value().
        const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        ReceivedOperationLog log;
        if (body.is_object()) {
            log.action = body.value("logAction", "");
            log.type = body.value("logType", "");
            log.fileCount = body.value("fileCount", -1);
        }
        logs.push_back(log);
    }
    return logs;
}
