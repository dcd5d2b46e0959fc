/*
 * Tests InitLogger and EscapeForLog. InitLogger(dataFolder) makes spdlog's default logger with a
 * console sink first and, when the logs folder and its file can be made, a rotating file sink. The
 * fixture swaps in a console-only logger after each test. File tests read the log back right after
 * spdlog::info, relying on the info flush level to have written it. EscapeForLog is checked on its
 * own as a string transform.
 */
#include "app/logger.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include "temp_folder.h"

namespace {

// Each test builds the process's default logger; afterwards a plain console logger takes its
// place again, so no file of a removed temporary folder stays open.
class LoggerTest : public testing::Test {
protected:
    void TearDown() override
    {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "", std::make_shared<spdlog::sinks::stdout_color_sink_mt>()));
    }

    // Turns off the first sink, the console one in these tests, so records go only to the file and
    // test output stays quiet.
    static void QuietConsole()
    {
        spdlog::default_logger()->sinks().front()->set_level(spdlog::level::off);
    }

    TempFolder temp;
};

TEST_F(LoggerTest, WritesPatternToLogFileInDataFolder)
{
    InitLogger(temp.Wide());
    auto logger = spdlog::default_logger();
    ASSERT_EQ(logger->sinks().size(), 2u);
    EXPECT_EQ(logger->level(), spdlog::level::debug);
    EXPECT_EQ(logger->flush_level(), spdlog::level::info);
    QuietConsole();
    spdlog::info("开始启动，当前版本：{}", "1.0.0.0");

    const std::string text = TempFolder::Read(temp.Path("logs/pelzorvin.log"));
    const std::string tail = "] [info] 开始启动，当前版本：1.0.0.0\n";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << "flushed at info";
    EXPECT_EQ(text.front(), '[');
    // The opening bracket, a 10-character date, a space and the 12-character time with
    // milliseconds add up to 24.
    EXPECT_EQ(text.find("] ["), 24u) << text;  // "[YYYY-MM-DD HH:MM:SS.mmm"

    EXPECT_EQ(ModeOf(temp.Path("logs")), 0700u);
    EXPECT_EQ(ModeOf(temp.Path("logs/pelzorvin.log")), 0600u) << "private, like the settings file";
}

TEST_F(LoggerTest, ExistingLogFolderKeepsItsMode)
{
    std::filesystem::create_directories(temp.Path("logs"));
    // A logs folder that already exists keeps its 0750; only the log file that InitLogger creates
    // is held to 0600.
    ASSERT_EQ(::chmod(temp.Path("logs").c_str(), 0750), 0);
    InitLogger(temp.Wide());
    QuietConsole();
    spdlog::info("a line");
    EXPECT_EQ(ModeOf(temp.Path("logs")), 0750u);
    EXPECT_EQ(ModeOf(temp.Path("logs/pelzorvin.log")), 0600u);
}

TEST_F(LoggerTest, DebugRecordsGoToTheFileOnly)
{
    InitLogger(temp.Wide());
    auto logger = spdlog::default_logger();
    ASSERT_EQ(logger->sinks().size(), 2u);
    // The console sink filters out debug records even though the logger level is debug, so they
    // reach only the file.
    const spdlog::sink_ptr console = logger->sinks().front();
    EXPECT_FALSE(console->should_log(spdlog::level::debug)) << "MuPDF's warnings stay off the console";
    EXPECT_TRUE(console->should_log(spdlog::level::info));
    QuietConsole();
    spdlog::debug("mupdf warning: repairing broken xref");
    spdlog::info("flushes the file");
    const std::string text = TempFolder::Read(temp.Path("logs/pelzorvin.log"));
    EXPECT_NE(text.find("] [debug] mupdf warning: repairing broken xref\n"), std::string::npos) << text;
}

TEST_F(LoggerTest, AppendsToExistingLogAtStart)
{
    temp.Write("logs/pelzorvin.log", "earlier run\n");
    InitLogger(temp.Wide());
    QuietConsole();
    spdlog::info("later run");
    const std::string text = TempFolder::Read(temp.Path("logs/pelzorvin.log"));
    // rfind at position 0 checks that the file still starts with the earlier text, so the file is
    // appended to and nothing rotates at start.
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u) << text;
    EXPECT_NE(text.find("later run"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp.Path("logs/pelzorvin.1.log")));
}

TEST_F(LoggerTest, RotatesPastFiveMebibytes)
{
    InitLogger(temp.Wide());
    QuietConsole();
    const std::string line(1024, 'x');
    // 6 × 1024 records of 1024 bytes plus their prefixes come to a little over 6 MiB. That is past
    // one 5 MiB limit but far short of a second, so exactly one older file is expected.
    for (int i = 0; i < 6 * 1024; ++i) {
        spdlog::info(line);
    }
    const auto current = temp.Path("logs/pelzorvin.log");
    const auto older = temp.Path("logs/pelzorvin.1.log");
    ASSERT_TRUE(std::filesystem::exists(older));
    EXPECT_LE(std::filesystem::file_size(older), 5u * 1024 * 1024);
    // More than 4 MiB shows that rotation happened near the 5 MiB limit, not early.
    EXPECT_GT(std::filesystem::file_size(older), 4u * 1024 * 1024);
    EXPECT_TRUE(std::filesystem::exists(current));
    EXPECT_FALSE(std::filesystem::exists(temp.Path("logs/pelzorvin.2.log")));
}

struct BrokenCase {
    const char* name;
    const char* blocker;  // a file or folder that stands where the log needs something else
    bool blockerIsFolder;
};

// Each case puts the wrong kind of entry where the logs folder or the log file must go.
const BrokenCase kBrokenCases[] = {
    {"LogsFolderIsAFile", "logs", false},
    {"LogFileIsAFolder", "logs/pelzorvin.log", true},
};

class BrokenLogFileTest : public LoggerTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenLogFileTest, LeavesConsoleOnlyLogging)
{
    const BrokenCase& c = GetParam();
    if (c.blockerIsFolder) {
        std::filesystem::create_directories(temp.Path(c.blocker));
    } else {
        temp.Write(c.blocker, "in the way");
    }
    ASSERT_NO_THROW(InitLogger(temp.Wide()));
    auto logger = spdlog::default_logger();
    ASSERT_EQ(logger->sinks().size(), 1u);
    QuietConsole();
    EXPECT_NO_THROW(spdlog::info("still logging"));
}

INSTANTIATE_TEST_SUITE_P(Folders, BrokenLogFileTest, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerTest, NoDataFolderMeansConsoleOnly)
{
    InitLogger(L"");
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 1u);
}

// ---- text from outside in a log record

struct EscapeCase {
    const char* name;
    std::string text;
    std::string logged;
};

// Prints only the case name, so a failing case never shows raw control bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

const EscapeCase kEscapeCases[] = {
    {"PlainTextAsItIs", "Im0 in 12 0 R", "Im0 in 12 0 R"},
    {"ChineseAsItIs", "报告.pdf", "报告.pdf"},
    {"LineFeedCannotStartARecord", "Im\n[2025-01-01 00:00:00.000] [info] forged",
     "Im\\n[2025-01-01 00:00:00.000] [info] forged"},
    {"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
    {"TerminalEscape", "\x1b[31mred", "\\x1b[31mred"},
    {"NulAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
    {"NextLineOfC1", "a\xC2\x85" "b", "a\\u0085b"},
    {"LineAndParagraphSeparators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
    {"BytesThatAreNotUtf8", "a\xFF\xC3(", "a\\xff\\xc3("},
    {"OverlongLineFeed", "a\xC0\x8A", "a\\xc0\\x8a"},
    {"CutSequenceAtTheEnd", "a\xE6\x8A", "a\\xe6\\x8a"},
    {"BackslashStaysReadable", "C:\\new", "C:\\\\new"},
};

class EscapeForLogTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeForLogTest, KeepsTheRecordOnOneLine)
{
    const std::string logged = EscapeForLog(GetParam().text);
    EXPECT_EQ(logged, GetParam().logged);
    // Beyond matching the exact text, no byte of any output may be a control byte or 0x7F.
    for (const unsigned char c : logged) {
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << static_cast<int>(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapeForLogTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
