#include "app/logger.h"

#include <memory>
#include <string_view>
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

// The length of the well-formed UTF-8 sequence at `at` (its code point in `code`), or 0.
size_t Utf8Sequence(std::string_view text, size_t at, char32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

}  // namespace

std::string EscapeForLog(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        char32_t code = c;
        const size_t length = c < 0x80 ? 1 : Utf8Sequence(text, at, code);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x80 || length == 0) {
            AppendHex(out, "\\x", c, 2);  // a C0 control, DEL, or a byte that is not UTF-8
        } else if (code <= 0x9F || code == 0x2028 || code == 0x2029) {
            AppendHex(out, "\\u", static_cast<unsigned>(code), 4);
        } else {
            out.append(text.substr(at, length));
        }
        at += length == 0 ? 1 : length;
    }
    return out;
}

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
