#pragma once
// The process-wide log: coloured console and "logs/pelzorvin.log" in the data folder.

#include <string>

// Configures spdlog's default logger. A file that cannot be opened leaves console-only logging.
void InitLogger(const std::wstring& dataFolder);
