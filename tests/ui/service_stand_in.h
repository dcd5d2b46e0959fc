#pragma once
// The account-service stand-in for window tests: started on loopback, the deployment settings
// point the program at it, and the operation logs it received can be read back.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/account-service/account_service.h"

struct ReceivedOperationLog {
    std::string action;
    std::string type;
    int fileCount = -1;
};

class ServiceStandIn {
public:
    // Starts the stand-in with its files below `folder`; Started() tells whether it runs.
    explicit ServiceStandIn(const std::filesystem::path& folder);
    // Stops it and points the program at no service again.
    ~ServiceStandIn();
    ServiceStandIn(const ServiceStandIn&) = delete;
    ServiceStandIn& operator=(const ServiceStandIn&) = delete;

    bool Started() const { return started; }
    std::vector<ReceivedOperationLog> OperationLogs() const;

private:
    standin::AccountServiceStandIn service;
    bool started = false;
};
