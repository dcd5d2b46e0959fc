/*
 * Exercises the shared CAppContext singleton, with the fixture tests working in a fresh temporary
 * folder. Init takes a TestEnvironment, picks the data folder, takes the machine identifier from
 * the reported address or from a seeded random source, and loads the [user] section of conf.dat.
 * SaveConfig writes that section back as exact CRLF text with owner-only permissions, and
 * LoadConfig reads it again, so most tests save or write, then read back and compare bytes. The
 * singleton outlives each test, so tests call Init before relying on its state, and one test shows
 * Init dropping an earlier latest version. ScopedEnvironment swaps environment variables for the
 * default-folder cases, and the last suite checks KernelReleaseVersion on its own.
 */
#include "app/app_context.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include "app/file_util.h"
#include "app/text_util.h"
#include "file_size_limit.h"
#include "temp_folder.h"
#include "test_context.h"

namespace {

// MD5 of "00-11-22-33-44-55", the address TestEnvironment reports by default.
constexpr const char* kAddressId = "88440ff9dd5d5c6819d6d4652279a1bc";
// Thirty-two lowercase hex digits, a slash and head.jpg: the only stored image form the image
// cases accept.
constexpr const char* kHeadImage = "0123456789abcdef0123456789abcdef/head.jpg";

// regex_match must cover the whole string, so a 33-character or upper-case identifier fails.
bool IsLowerHexId(const std::string& id)
{
    return std::regex_match(id, std::regex("[0-9a-f]{32}"));
}

// The context is a reference to the singleton, so state set in one test stays until Init; folder
// and conf are initialized from temp and so must stay declared after it.
class AppContextTest : public testing::Test {
protected:
    CAppContext& context = CAppContext::Instance();
    TempFolder temp;
    const std::wstring folder = temp.Wide("pelzorvin");
    const std::filesystem::path conf = temp.Path("pelzorvin/conf.dat");

    void WriteConf(const std::string& bytes) { temp.Write("pelzorvin/conf.dat", bytes); }
    std::string ReadConf() const { return TempFolder::Read(conf); }
};

// With an empty address the identifier comes from seed 1; Init then writes the file with that id
// and empty sign-in fields, the file owner-only and the folder it made 0700.
TEST_F(AppContextTest, FirstRunWithoutAddressMakesAndKeepsRandomId)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 1)));
    const std::string id = context.machineId;
    EXPECT_TRUE(IsLowerHexId(id)) << id;
    EXPECT_EQ(ReadConf(), "[user]\r\nuserId = " + id +
                              "\r\ntoken = \r\nuserName = \r\nuserImage = \r\n");
    EXPECT_EQ(ModeOf(conf), 0600u);
    EXPECT_EQ(ModeOf(temp.Path("pelzorvin")), 0700u);

    // Another seed would give another identifier: the stored one must win.
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 2)));
    EXPECT_EQ(context.machineId, id);
}

TEST_F(AppContextTest, RandomIdDependsOnSeed)
{
    TempFolder other;
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 1)));
    const std::string first = context.machineId;
    // A second folder keeps the first identifier from being read back, so only the seed differs
    // between the runs.
    ASSERT_TRUE(context.Init(TestEnvironment(other.Wide("pelzorvin"), "", 2)));
    EXPECT_TRUE(IsLowerHexId(context.machineId));
    EXPECT_NE(context.machineId, first);
}

TEST_F(AppContextTest, AddressGivesItsDigestWhateverTheFileSays)
{
    const std::string stored = "[user]\r\nuserId = ffffffffffffffffffffffffffffffff\r\n";
    WriteConf(stored);
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_EQ(context.machineId, kAddressId);
    EXPECT_EQ(ReadConf(), stored) << "the file is not rewritten at start";

    // A second start must keep the digest too rather than take the stored value.
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_EQ(context.machineId, kAddressId);
}

TEST_F(AppContextTest, NoAddressAndNoFileButAddressLaterStillUsesAddress)
{
    // The first run stores a random id; the second, with an address, must still switch to the
    // digest.
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 3)));
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_EQ(context.machineId, kAddressId);
}

TEST_F(AppContextTest, TokenWithoutIdKeepsUserSignedInAfterRandomId)
{
    WriteConf("[user]\r\ntoken = open-123\r\nuserName = 张三\r\nuserImage = " +
              std::string(kHeadImage) + "\r\n");
    // A sign-in stored without a userId line: Init adds the random id and rewrites all four lines,
    // keeping token, name and image.
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 4)));
    EXPECT_TRUE(context.IsSignedIn());
    EXPECT_EQ(context.GetOpenId(), "open-123");
    const std::string id = context.machineId;
    ASSERT_TRUE(IsLowerHexId(id));
    EXPECT_EQ(ReadConf(), "[user]\r\nuserId = " + id +
                              "\r\ntoken = open-123\r\nuserName = 张三\r\nuserImage = " +
                              kHeadImage + "\r\n");

    // The next run is still signed in and keeps the identifier.
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 5)));
    EXPECT_EQ(context.GetOpenId(), "open-123");
    EXPECT_EQ(context.GetSignIn().userName, L"张三");
    EXPECT_EQ(context.machineId, id);
}

TEST_F(AppContextTest, EmptyFileLoadsAsSuccess)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetSignIn("someone", L"名字");
    context.SetUserImage(L"x");
    // An empty file is a successful load that clears the sign-in set just before, unlike a missing
    // file in the next test.
    WriteConf("");
    EXPECT_TRUE(context.LoadConfig());
    const SignInState state = context.GetSignIn();
    EXPECT_EQ(state.openId, "");
    EXPECT_EQ(state.userName, L"");
    EXPECT_EQ(state.userImage, L"");
    EXPECT_FALSE(context.IsSignedIn());
}

TEST_F(AppContextTest, UnreadableFileChangesNothing)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetSignIn("someone", L"名字");
    // A missing file makes LoadConfig fail and keep the sign-in already in memory.
    std::filesystem::remove(conf);
    EXPECT_FALSE(context.LoadConfig());
    EXPECT_EQ(context.GetOpenId(), "someone");
    std::filesystem::create_directory(conf);  // a folder where the file should be
    EXPECT_FALSE(context.LoadConfig());
    EXPECT_EQ(context.GetOpenId(), "someone");
}

TEST_F(AppContextTest, ReadsKeysInAnyCaseAndSkipsOtherSections)
{
    // Three bytes ahead of the first section do not disturb parsing; keys outside [user] are
    // skipped, section and key names match in any case, the token's trailing blank is trimmed and
    // no blanks are needed around the equals sign.
    WriteConf("\xEF\xBB\xBF[other]\nToken = wrong\n[USER]\nTOKEN = right \nUSERNAME=李四\n");
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_EQ(context.GetOpenId(), "right");
    EXPECT_EQ(context.GetSignIn().userName, L"李四");
}

// ---- the written file ----

struct SaveCase {
    const char* name;
    const char* machineId;
    const char* openId;
    const wchar_t* userName;
    const wchar_t* userImage;
    // Null means the expected text is spelled out in the test itself.
    const char* expected;
};

// Each file is the [user] line, then userId, token, userName and userImage as key, space, equals,
// space, value and CRLF; the userId line is left out when the machine id is empty.
const SaveCase kSaveCases[] = {
    {"SignedIn", "88440ff9dd5d5c6819d6d4652279a1bc", "oXy-12_z", L"张三 Zhang", L"", nullptr},
    {"WithHeadImage", "88440ff9dd5d5c6819d6d4652279a1bc", "o1", L"n",
     L"0123456789abcdef0123456789abcdef/head.jpg",
     "[user]\r\nuserId = 88440ff9dd5d5c6819d6d4652279a1bc\r\ntoken = o1\r\nuserName = n\r\n"
     "userImage = 0123456789abcdef0123456789abcdef/head.jpg\r\n"},
    {"SignedOut", "88440ff9dd5d5c6819d6d4652279a1bc", "", L"", L"",
     "[user]\r\nuserId = 88440ff9dd5d5c6819d6d4652279a1bc\r\ntoken = \r\nuserName = \r\n"
     "userImage = \r\n"},
    {"NoMachineId", "", "o1", L"n", L"",
     "[user]\r\ntoken = o1\r\nuserName = n\r\nuserImage = \r\n"},
};

class SaveConfigTest : public AppContextTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveConfigTest, WritesExactBytesAndReadsThemBack)
{
    const SaveCase& c = GetParam();
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    // Overwrites the identifier Init chose so the expected bytes are fixed.
    context.machineId = c.machineId;
    context.SetSignIn(c.openId, c.userName);
    context.SetUserImage(c.userImage);
    context.SaveConfig();
    // The SignedIn case keeps its expected text here, with the name written as the bytes spelled
    // out.
    const std::string expected =
        c.expected ? c.expected
                   : "[user]\r\nuserId = 88440ff9dd5d5c6819d6d4652279a1bc\r\ntoken = oXy-12_z\r\n"
                     "userName = \xE5\xBC\xA0\xE4\xB8\x89 Zhang\r\nuserImage = \r\n";
    EXPECT_EQ(ReadConf(), expected);
    EXPECT_EQ(ModeOf(conf), 0600u);

    // Clearing first makes the following checks depend on what LoadConfig reads, not on what
    // stayed in memory.
    context.ClearSignIn();
    ASSERT_TRUE(context.LoadConfig());
    const SignInState state = context.GetSignIn();
    EXPECT_EQ(state.openId, c.openId);
    EXPECT_EQ(state.userName, c.userName);
    EXPECT_EQ(state.userImage, c.userImage);
    EXPECT_EQ(context.machineId, c.machineId);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveConfigTest, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that opened the file before a save still reads the old file whole: the save is a
// new file moved into place, never the old one truncated and rewritten.
TEST_F(AppContextTest, SaveReplacesTheFileWhole)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetSignIn("first", L"甲");
    context.SaveConfig();
    const std::string before = ReadConf();
    std::ifstream reader(conf, std::ios::binary);
    ASSERT_TRUE(reader.is_open());

    // A longer token changes the file's size, so a truncate-and-rewrite would show in what the
    // held reader gets.
    context.SetSignIn("second-user-with-a-longer-id", L"乙");
    context.SaveConfig();
    // Reading only now, after the second save, shows what the stream opened before it still sees.
    const std::string heldOpen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(heldOpen, before);
    EXPECT_NE(ReadConf().find("token = second-user-with-a-longer-id\r\n"), std::string::npos);
}

// A save that cannot be written completely (a full disk) leaves the earlier file as it was.
TEST_F(AppContextTest, FailedSaveKeepsTheEarlierFile)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetSignIn("kept", L"留");
    context.SaveConfig();
    const std::string before = ReadConf();
    // The earlier file already exceeds 16 bytes, so the longer new content cannot be written under
    // the limit.
    ASSERT_GT(before.size(), 16u);

    context.SetSignIn("a-new-sign-in-that-does-not-fit", L"新");
    {
        // The limit is scoped to this block, so only this save runs under it.
        const FileSizeLimit limit(16);
        context.SaveConfig();
    }
    EXPECT_EQ(ReadConf(), before);
    // A failed save must also remove its temporary file, which would carry the conf.dat. prefix.
    for (const auto& entry : std::filesystem::directory_iterator(conf.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("conf.dat.")) << "left behind: " << entry.path();
}

struct ControlCase {
    const char* name;
    const char* openId;
    const wchar_t* userName;
    // Expected text after the equals sign: a value holding a control character, tab included, is
    // written empty while the other field keeps its value.
    const char* savedToken;
    const char* savedName;
};

// A line break in a value would start a new line in the file, such as a section header or a
// userImage key, so reading back must find the token blank and no image.
const ControlCase kControlCases[] = {
    {"NewLineInToken", "abc\n[evil]\nuserImage = ../../x", L"ok", "", "ok"},
    {"CarriageReturnInToken", "abc\r", L"ok", "", "ok"},
    {"UnitSeparatorInToken", "a\x1f", L"ok", "", "ok"},
    {"TabInName", "abc", L"a\tb", "abc", ""},
    {"LineBreakInName", "abc", L"名\r\ntoken = stolen", "abc", ""},
    {"OtherControlInName", "abc", L"a\x01" L"b", "abc", ""},
};

class ControlCharacterTest : public AppContextTest,
                             public testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCharacterTest, UnsafeValueIsWrittenEmpty)
{
    const ControlCase& c = GetParam();
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetSignIn(c.openId, c.userName);
    context.SaveConfig();
    EXPECT_EQ(ReadConf(), "[user]\r\nuserId = " + std::string(kAddressId) + "\r\ntoken = " +
                              c.savedToken + "\r\nuserName = " + c.savedName +
                              "\r\nuserImage = \r\n");

    ASSERT_TRUE(context.LoadConfig());
    EXPECT_EQ(context.GetOpenId(), c.savedToken);
    EXPECT_EQ(context.GetSignIn().userImage, L"");
}

INSTANTIATE_TEST_SUITE_P(Values, ControlCharacterTest, testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ImageCase {
    const char* name;
    const char* stored;
    bool accepted;
};

// Relative, absolute, upper-case, backslash, short and longer paths all load as an empty image.
const ImageCase kImageCases[] = {
    {"ProgramForm", "0123456789abcdef0123456789abcdef/head.jpg", true},
    {"ParentFolder", "../../../etc/passwd", false},
    {"AbsolutePath", "/home/someone/head.jpg", false},
    {"UpperCaseDigest", "0123456789ABCDEF0123456789ABCDEF/head.jpg", false},
    {"OtherFileName", "0123456789abcdef0123456789abcdef/other.jpg", false},
    {"ShortDigest", "0123456789abcdef/head.jpg", false},
    {"BackslashSeparator", "0123456789abcdef0123456789abcdef\\head.jpg", false},
    {"TrailingSegment", "0123456789abcdef0123456789abcdef/head.jpg/x", false},
};

class UserImageTest : public AppContextTest, public testing::WithParamInterface<ImageCase> {};

TEST_P(UserImageTest, OnlyTheProgramsFormIsAccepted)
{
    const ImageCase& c = GetParam();
    WriteConf("[user]\r\ntoken = o1\r\nuserImage = " + std::string(c.stored) + "\r\n");
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    // The token is kept even when the image is refused, so only the image field is dropped.
    EXPECT_EQ(context.GetOpenId(), "o1");
    const std::wstring image = context.GetSignIn().userImage;
    if (c.accepted) {
        // The stored text is ASCII, so widening it char by char gives the expected wide string.
        EXPECT_EQ(image, std::wstring(c.stored, c.stored + std::strlen(c.stored)));
    } else {
        EXPECT_EQ(image, L"");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UserImageTest, testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppContextTest, SavesNeverMixTwoSignIns)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetSignIn("first", L"一");
    std::atomic<bool> stop{false};
    // The writer flips between two complete sign-ins until stop is set.
    std::thread writer([this, &stop] {
        for (int i = 0; !stop; ++i) {
            if (i % 2 == 0) {
                context.SetSignIn("first", L"一");
            } else {
                context.SetSignIn("second", L"二");
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        context.SaveConfig();
        const std::string text = ReadConf();
        // A save must hold token and name from one SetSignIn call; a file pairing one token with
        // the other name matches neither pattern.
        const bool first = text.find("token = first\r\nuserName = 一\r\n") != std::string::npos;
        const bool second = text.find("token = second\r\nuserName = 二\r\n") != std::string::npos;
        EXPECT_TRUE(first || second) << text;
    }
    // Stop before join, or the writer loop never ends.
    stop = true;
    writer.join();
}

TEST_F(AppContextTest, SignInAccessors)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_FALSE(context.IsSignedIn());
    context.SetSignIn("o1", L"名");
    context.SetUserImage(L"0123456789abcdef0123456789abcdef/head.jpg");
    context.SetLatestVersion(L"2.0.0.1", L"https://example.invalid/new");
    EXPECT_TRUE(context.IsSignedIn());
    context.ClearSignIn();
    const SignInState state = context.GetSignIn();
    EXPECT_EQ(state.openId, "");
    EXPECT_EQ(state.userName, L"");
    EXPECT_EQ(state.userImage, L"");
    EXPECT_EQ(context.GetLatestVersion(), L"2.0.0.1") << "a logout keeps the version check";
    EXPECT_EQ(context.GetLatestVersionUrl(), L"https://example.invalid/new");
}

TEST_F(AppContextTest, InitFillsVersionsAndStartsOver)
{
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    context.SetLatestVersion(L"9.9.9.9", L"u");
    // Init starts over: the version set before it is gone, while the system fields come from the
    // test environment, which reports architecture 2.
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_EQ(context.GetLatestVersion(), L"");
    EXPECT_EQ(context.systemArchitecture, 2);
    EXPECT_TRUE(std::regex_match(context.systemVersion, std::regex(R"(\d+\.\d+\.\d+)")))
        << context.systemVersion;
    // The version holds only digits and dots, so copying each wide character into a char keeps the
    // text for the regex.
    const std::string version(context.version.begin(), context.version.end());
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
    EXPECT_EQ(context.ConfigFilePath(), folder + L"/conf.dat");
}

// Names in a folder, sorted.
std::vector<std::string> Entries(const std::wstring& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WideToUtf8(folder))) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes listings comparable, since directory iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

class UnusableDataFolderTest : public AppContextTest,
                               public testing::WithParamInterface<const char*> {
protected:
    // The test silences the default logger's first sink; a fresh console logger keeps that from
    // reaching later tests.
    void TearDown() override
    {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "", std::make_shared<spdlog::sinks::stdout_color_sink_mt>()));
    }
};

// Settings and logs are never written beside the executable, and Init tells the caller.
TEST_P(UnusableDataFolderTest, WritesNothingAnywhere)
{
    // A plain file named blocker makes the data folder either that file or a path below it, so it
    // can be neither used nor made.
    temp.Write("blocker", "a file");
    // Listing the executable's folder before Init lets the end of the test show nothing was added
    // beside it.
    const std::vector<std::string> besideExecutable = Entries(GetModuleFolder());
    AppContextEnvironment environment = TestEnvironment(temp.Wide(GetParam()), "", 3);
    environment.initLogger = true;
    EXPECT_FALSE(context.Init(environment));
    // A failed Init leaves no data folder and no settings path but records the folder it could not
    // use.
    EXPECT_EQ(context.dataFolder, L"");
    EXPECT_EQ(context.unusableDataFolder, temp.Wide(GetParam()));
    EXPECT_EQ(context.ConfigFilePath(), L"");
    EXPECT_TRUE(IsLowerHexId(context.machineId)) << "the program still has an identifier";
    // Saving and logging after the failure must still write nowhere.
    context.SetSignIn("someone", L"名字");
    context.SaveConfig();
    spdlog::default_logger()->sinks().front()->set_level(spdlog::level::off);
    spdlog::info("a line that has no log file to go to");
    EXPECT_EQ(Entries(GetModuleFolder()), besideExecutable);
    EXPECT_EQ(Entries(temp.Wide()), std::vector<std::string>{"blocker"});
    EXPECT_EQ(TempFolder::Read(temp.Path("blocker")), "a file");
}

INSTANTIATE_TEST_SUITE_P(Paths, UnusableDataFolderTest,
                         testing::Values("blocker", "blocker/pelzorvin"),
                         [](const auto& info) { return std::string(info.index == 0 ? "IsAFile" : "BelowAFile"); });

// A settings file that is there but cannot be read may hold a sign-in: it is never replaced.
TEST_F(AppContextTest, SettingsFileThatCannotBeReadIsKeptByteForByte)
{
    // The file holds a token but is too large to load, standing for settings that exist yet cannot
    // be read.
    std::string bytes = "[user]\r\nuserId = ffffffffffffffffffffffffffffffff\r\ntoken = open-123\r\n";
    bytes += ";" + std::string(2 * 1024 * 1024, 'x') + "\r\n";  // past what a settings file holds
    WriteConf(bytes);
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 9)));  // no address: a new identifier
    EXPECT_TRUE(IsLowerHexId(context.machineId));
    EXPECT_NE(context.machineId, "ffffffffffffffffffffffffffffffff");
    // Init leaves the unread file as it is, though the new identifier differs from the stored one.
    EXPECT_EQ(ReadConf(), bytes);
    context.SetSignIn("someone", L"名字");
    context.SaveConfig();
    EXPECT_EQ(ReadConf(), bytes) << "a sign-in does not replace it either";
    // No temporary file may remain beside the kept one.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"conf.dat"});

    // Once it can be read again, it is used and saved as usual.
    WriteConf("[user]\r\ntoken = open-123\r\n");
    // Same seed, now a readable file: the token loads and Init writes the id in.
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 9)));
    EXPECT_EQ(context.GetOpenId(), "open-123");
    EXPECT_EQ(ReadConf(), "[user]\r\nuserId = " + context.machineId +
                              "\r\ntoken = open-123\r\nuserName = \r\nuserImage = \r\n");
}

TEST_F(AppContextTest, SettingsPathTakenByAFolderIsLeftAlone)
{
    std::filesystem::create_directories(conf);
    ASSERT_TRUE(context.Init(TestEnvironment(folder, "", 9)));
    // With a folder at the settings path, the save must neither replace nor delete it.
    context.SaveConfig();
    EXPECT_TRUE(std::filesystem::is_directory(conf));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"conf.dat"}) << "no temporary file stays";
}

class ExistingDataFolderTest : public AppContextTest, public testing::WithParamInterface<mode_t> {};

// Only folders the program makes are made owner-only; the user's own folder stays as it is.
TEST_P(ExistingDataFolderTest, KeepsItsMode)
{
    std::filesystem::create_directories(temp.Path("pelzorvin"));
    // The mode is set before Init; 0555 shows even a folder without write permission is kept as
    // the data folder with its mode unchanged.
    ASSERT_EQ(::chmod(temp.Path("pelzorvin").c_str(), GetParam()), 0);
    ASSERT_TRUE(context.Init(TestEnvironment(folder)));
    EXPECT_EQ(context.dataFolder, folder);
    EXPECT_EQ(ModeOf(temp.Path("pelzorvin")), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, ExistingDataFolderTest, testing::Values(0755, 0555, 0750));

// ---- the default data folder, from the environment ----

class ScopedEnvironment {
public:
    // Records any earlier value, then sets the variable or, for an empty optional, removes it; the
    // name pointer is kept and must outlive the object, as string literals do.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back the recorded value, or removes the variable if it was unset before.
    ~ScopedEnvironment()
    {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(AppContextTest, DefaultFolderFollowsXdgConfigHome)
{
    // HOME also points into the temporary folder, so a fall-back would not touch the real home
    // folder.
    ScopedEnvironment config("XDG_CONFIG_HOME", temp.Path("config").string());
    ScopedEnvironment home("HOME", temp.Path("home").string());
    // An empty folder asks Init for the default data folder.
    AppContextEnvironment environment = TestEnvironment(L"");
    ASSERT_TRUE(context.Init(environment));
    EXPECT_EQ(context.dataFolder, temp.Wide("config/pelzorvin"));
    EXPECT_EQ(ModeOf(temp.Path("config/pelzorvin")), 0700u);
}

TEST_F(AppContextTest, DefaultFolderFallsBackToHomeConfig)
{
    // A relative XDG_CONFIG_HOME is to be ignored.
    ScopedEnvironment config("XDG_CONFIG_HOME", std::string("relative/config"));
    ScopedEnvironment home("HOME", temp.Path("home").string());
    ASSERT_TRUE(context.Init(TestEnvironment(L"")));
    // With the relative value ignored, the folder becomes HOME followed by .config/pelzorvin.
    EXPECT_EQ(context.dataFolder, temp.Wide("home/.config/pelzorvin"));
    EXPECT_TRUE(FolderExists(temp.Wide("home/.config/pelzorvin")));
}

// ---- kernel release ----

struct ReleaseCase {
    const char* name;
    const char* release;
    const char* version;
};

// At most three leading numbers are taken, read as numbers, missing ones becoming zero: 6.8-rc1
// stops at the dash and gives 6.8.0, 06.01.002 gives 6.1.2, and no leading number gives an empty
// string.
const ReleaseCase kReleaseCases[] = {
    {"Debian", "6.1.0-18-amd64", "6.1.0"},
    {"Generic", "5.15.153.1-microsoft-standard-WSL2", "5.15.153"},
    {"TwoParts", "6.8-rc1", "6.8.0"},
    {"OnePart", "6", "6.0.0"},
    {"LeadingZeros", "06.01.002", "6.1.2"},
    {"NotANumber", "custom", ""},
    {"Empty", "", ""},
};

class KernelReleaseTest : public testing::TestWithParam<ReleaseCase> {};

TEST_P(KernelReleaseTest, GivesThreeNumbers)
{
    EXPECT_EQ(KernelReleaseVersion(GetParam().release), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Releases, KernelReleaseTest, testing::ValuesIn(kReleaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
