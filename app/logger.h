#pragma once
// The process-wide log: "logs/pelzorvin.log" in the data folder takes every record from debug up;
// the coloured console shows info and above.

#include <string>

// Configures spdlog's default logger. A file that cannot be opened leaves console-only logging.
void InitLogger(const std::wstring& dataFolder);
