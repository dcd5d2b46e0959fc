#pragma once
// The process-wide log: "logs/pelzorvin.log" in the data folder takes every record from debug up;
// the coloured console shows info and above.

#include <string>
#include <string_view>

// Configures spdlog's default logger. A file that cannot be opened leaves console-only logging.
void InitLogger(const std::wstring& dataFolder);

// `text` made fit for one log record: control characters (C0, DEL and C1), the Unicode line and
// paragraph separators and bytes that are not UTF-8 become escapes ("\n", "\x1b", "\u2028"), and
// a backslash becomes "\\". Text that comes from a file or from outside the program (names in a
// PDF, file names, MuPDF's messages about them) goes through it, so it can never start a record
// of its own. Any thread.
std::string EscapeForLog(std::string_view text);
