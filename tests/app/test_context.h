#pragma once
// Points the process-wide CAppContext at a temporary data folder without the logger, libcurl or
// the machine's real adapter.

#include <functional>
#include <string>

#include "app/app_context.h"

// An address source that reports `address`, or none when it is empty.
inline std::function<bool(std::string&)> FixedMacAddress(const std::string& address)
{
    return [address](std::string& text) {
        text = address.empty() ? "unknowuser00" : address;
        return !address.empty();
    };
}

inline AppContextEnvironment TestEnvironment(const std::wstring& dataFolder,
                                             const std::string& macAddress = "00-11-22-33-44-55",
                                             unsigned seed = 7)
{
    AppContextEnvironment environment;
    environment.dataFolder = dataFolder;
    environment.macAddress = FixedMacAddress(macAddress);
    environment.randomSeed = [seed] { return seed; };
    environment.initLogger = false;
    environment.initCurl = false;
    return environment;
}
