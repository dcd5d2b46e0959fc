#include "app/logger.h"

#include <memory>
#include <vector>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/file_util.h"
#include "app/text_util.h"

namespace {

constexpr size_t kMaxLogFileBytes = 5 * 1024 * 1024;
constexpr size_t kOlderLogFiles = 3;
constexpr const char* kLogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";

// The rotating file sink in dataFolder/logs, or nullptr: without a data folder, or when the
// folder or the file cannot be had, the log stays on the console rather than landing at the
// file-system root or stopping the start-up.
spdlog::sink_ptr MakeFileSink(const std::wstring& dataFolder)
{
    if (dataFolder.empty()) {
        return nullptr;
    }
    const std::wstring folder = dataFolder + L"/logs";
    if (!EnsureDirectory(folder)) {
        return nullptr;
    }
    // The log may name files and the user: a new log file is owner-only, like the settings
    // file (spdlog itself would create it with the default mode).
    spdlog::file_event_handlers handlers;
    handlers.before_open = [](const spdlog::filename_t& name) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    };
    try {
        return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            WideToUtf8(folder + L"/pelzorvin.log"), kMaxLogFileBytes, kOlderLogFiles, false,
            handlers);
    } catch (const spdlog::spdlog_ex&) {
        return nullptr;
    }
}

}  // namespace

void InitLogger(const std::wstring& dataFolder)
{
    std::vector<spdlog::sink_ptr> sinks;
    // Debug records (MuPDF's warnings about damaged files among them) belong in the file; the
    // console shows what a person running the program from a terminal needs.
    auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    console->set_level(spdlog::level::info);
    sinks.push_back(std::move(console));
    if (spdlog::sink_ptr file = MakeFileSink(dataFolder)) {
        sinks.push_back(std::move(file));
    }
    // A new default logger in one step rather than editing the sinks of the one in use.
    auto logger = std::make_shared<spdlog::logger>("", sinks.begin(), sinks.end());
    logger->set_pattern(kLogPattern);
    logger->set_level(spdlog::level::debug);
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(std::move(logger));
}
