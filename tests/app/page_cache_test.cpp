// The page-picture cache: this copy's locked run folder, content folders that live while they are
// held, and the cleaning at start that removes what ended copies left and nothing else.

#include "app/page_cache.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/file_util.h"
#include "app/text_util.h"
#include "folder_lock.h"
#include "temp_folder.h"
#include "test_context.h"

namespace {

namespace fs = std::filesystem;

// These are two names of the right shape, 32 lowercase hex digits; the tests rely only on that
// shape.
constexpr char kMd5[] = "056dc3ccab240d281b73b68f3e0757e9";
constexpr char kOtherMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

class PageCacheTest : public testing::Test {
protected:
    // Sets the data folder to pelzorvin inside a temporary folder, so the cache is pelzorvin/cache
    // there.
    void SetUp() override
    {
        ASSERT_TRUE(CAppContext::Instance().Init(TestEnvironment(data.Wide("pelzorvin"))));
    }
    // Removes this copy's run folder after each test so that none outlives it.
    void TearDown() override { RemoveOwnRunCacheFolder(); }

    fs::path Cache(const std::string& relative = std::string()) const
    {
        return relative.empty() ? data.Path("pelzorvin/cache") : data.Path("pelzorvin/cache/" + relative);
    }

    TempFolder data;
    TempFolder outside;
};

TEST_F(PageCacheTest, EachCopyHasARunFolderOfItsOwnLockedWhileItRuns)
{
    const std::wstring run = GetRunCacheFolder();
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(GetFileFolder(run), Cache().wstring());
    EXPECT_TRUE(std::regex_match(WideToUtf8(GetFileName(run)), std::regex("run-[A-Za-z0-9]{6}"))) << WideToUtf8(run);
    EXPECT_EQ(ModeOf(WideToUtf8(run)) & 0777, 0700u);
    // flock through a second descriptor fails while this copy holds its own lock. That lock is
    // what keeps a running copy's folder from being cleaned.
    EXPECT_FALSE(FolderLock(WideToUtf8(run)).IsLocked()) << "another copy cannot take it";
    EXPECT_EQ(GetRunCacheFolder(), run) << "one for the whole run";
    EXPECT_EQ(GetPageCacheFolder(kMd5), run + L"/" + Utf8ToWide(kMd5));

    RemoveOwnRunCacheFolder();
    EXPECT_FALSE(fs::exists(WideToUtf8(run)));
}

TEST_F(PageCacheTest, ContentNamesAreDigestsOnly)
{
    // Only 32 lowercase hex digits name a content folder. Empty, dot, path-like, other and
    // uppercase names give empty text, so no name can lead outside the run folder.
    for (const char* name : {"", ".", "..", "../x", "a/b", "download", "056DC3CCAB240D281B73B68F3E0757E9"})
        EXPECT_EQ(GetPageCacheFolder(name), L"") << name;
    EXPECT_EQ(HoldPageCacheFolder("..").hold, nullptr);
}

TEST_F(PageCacheTest, TheLastHoldRemovesTheFolderWithItsPictures)
{
    // Holds on one digest share a folder and are counted together. The folder and its pictures are
    // removed only when the last hold is released, and holds on other digests are not affected.
    HeldCacheFolder first = HoldPageCacheFolder(kMd5);
    HeldCacheFolder second = HoldPageCacheFolder(kMd5);
    HeldCacheFolder other = HoldPageCacheFolder(kOtherMd5);
    ASSERT_FALSE(first.folder.empty());
    ASSERT_EQ(second.folder, first.folder);
    const fs::path folder = WideToUtf8(first.folder);
    std::ofstream(folder / "1-800-800.png") << "picture";
    std::ofstream(folder / "1-800-800_90.png") << "turned";

    first.hold.reset();
    EXPECT_TRUE(fs::exists(folder / "1-800-800.png")) << "another window still shows the file";
    second.hold.reset();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(WideToUtf8(other.folder))) << "other contents stay";

    // Held again later, it is made again.
    const HeldCacheFolder again = HoldPageCacheFolder(kMd5);
    EXPECT_TRUE(fs::is_directory(folder));
}

// What the cache may hold when a copy starts, and whether the cleaning removes it.
struct LeftoverCase {
    const char* name;
    // Makes the entry `entry` in the cache (`outside` is a folder outside the data folder).
    void (*make)(const fs::path& entry, const fs::path& outside);
    const char* entryName;
    // When true, a FolderLock stands for a running copy that holds the entry during cleaning.
    bool lockedByARunningCopy;
    // Whether cleaning must delete the entry and count it.
    bool removed;
};

void PrintTo(const LeftoverCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes a folder holding a content subfolder with a picture plus a loose picture, so removal has
// to be recursive.
void FolderWithPictures(const fs::path& entry, const fs::path&)
{
    fs::create_directories(entry / kMd5);
    std::ofstream(entry / kMd5 / "1-800-800.png") << "picture";
    std::ofstream(entry / "1-400-400.png") << "picture";
}

// Makes a symlink to a folder outside the cache that holds a user's file; cleaning must keep both
// the link and everything behind it.
void LinkToOutside(const fs::path& entry, const fs::path& outside)
{
    std::ofstream(outside / "keep.png") << "a file of the user's";
    fs::create_directory_symlink(outside, entry);
}

void PlainFile(const fs::path& entry, const fs::path&)
{
    std::ofstream(entry) << "not a folder";
}

// Of these entries, only unlocked folders named run-… or .new-… and lowercase digest folders in
// the cache root are removed. A lock keeps a run folder, and download, temp, uppercase digests,
// symlinks and plain files all stay.
const LeftoverCase kLeftovers[] = {
    {"RunOfAnEndedCopy", FolderWithPictures, "run-Ab12Cd", false, true},
    {"RunOfARunningCopy", FolderWithPictures, "run-Ef34Gh", true, false},
    {"RunBeingMadeByACopyThatEnded", FolderWithPictures, ".new-Ij56Kl", false, true},
    {"RunBeingMadeByARunningCopy", FolderWithPictures, ".new-Mn78Op", true, false},
    {"ContentFolderOfAnEarlierVersion", FolderWithPictures, kMd5, false, true},
    {"Downloads", FolderWithPictures, "download", false, false},
    {"TemporaryFiles", FolderWithPictures, "temp", false, false},
    {"FolderNamedLikeNoCacheOfOurs", FolderWithPictures, "056DC3CCAB240D281B73B68F3E0757E9", false, false},
    {"LinkToAFolderOutside", LinkToOutside, "run-Qr90St", false, false},
    {"FileNamedLikeARun", PlainFile, "run-Uv12Wx", false, false},
};

class PageCacheLeftovers : public PageCacheTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(PageCacheLeftovers, AreRemovedOnlyWhenNoRunningCopyCanStillShowThem)
{
    const LeftoverCase& c = GetParam();
    const std::wstring ownRun = GetRunCacheFolder();
    ASSERT_FALSE(ownRun.empty());
    // Puts a picture in this copy's own content folder, which cleaning must leave even though it
    // sits in the same cache.
    std::ofstream(WideToUtf8(GetPageCacheFolder(kMd5)) + "/1-800-800.png") << "shown now";
    const fs::path entry = Cache(c.entryName);
    c.make(entry, outside.Path());
    // Locks the entry only in the running-copy cases. Otherwise it aims at a missing path, so the
    // lock fails.
    const FolderLock runningCopy(c.lockedByARunningCopy ? entry : outside.Path("none"));
    ASSERT_EQ(runningCopy.IsLocked(), c.lockedByARunningCopy);
    // Counts all entries under the outside folder before and after cleaning, to catch any removal
    // through the symlink.
    const auto outsideEntries = [this] {
        return std::distance(fs::recursive_directory_iterator(outside.Path()), fs::recursive_directory_iterator());
    };
    const auto outsideBefore = outsideEntries();

    EXPECT_EQ(RemoveEndedPageCaches(data.Wide("pelzorvin")), c.removed ? 1 : 0);
    // symlink_status checks the entry itself, so a link counts as existing whatever its target.
    EXPECT_EQ(fs::exists(fs::symlink_status(entry)), !c.removed);
    EXPECT_TRUE(fs::exists(WideToUtf8(ownRun) + "/" + kMd5 + "/1-800-800.png")) << "this copy's pictures stay";
    EXPECT_EQ(outsideEntries(), outsideBefore) << "nothing outside the cache is touched";
}

INSTANTIATE_TEST_SUITE_P(Cache, PageCacheLeftovers, testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageCacheTest, CleaningWithoutACacheFolderRemovesNothing)
{
    EXPECT_EQ(RemoveEndedPageCaches(data.Wide("pelzorvin")), 0);
    EXPECT_EQ(RemoveEndedPageCaches(L""), 0);
}

}  // namespace
