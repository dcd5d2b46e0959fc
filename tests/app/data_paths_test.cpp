/*
 * Checks how paths are derived under the application's data folder. Each test first initializes
 * the app context with a fresh temporary data folder, and every path function then resolves
 * against it. The tests cover cache folders keyed by file content, named cache subfolders, per-run
 * temporary file paths, removal of caches left by copies that ended, empty results when a file
 * blocks a folder, and an owner-only user folder.
 */
#include "app/data_paths.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/file_util.h"
#include "app/page_cache.h"
#include "temp_folder.h"
#include "test_context.h"

namespace {

class DataPathsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Init runs again for every test with a new temporary folder, so no test sees folders that
        // another one made.
        ASSERT_TRUE(CAppContext::Instance().Init(TestEnvironment(data.Wide("pelzorvin"))));
        ASSERT_EQ(CAppContext::Instance().dataFolder, data.Wide("pelzorvin"));
    }

    // `data` is the application's data folder. `files` holds the input documents outside it, so
    // scans of the cache never meet the inputs.
    TempFolder data;
    TempFolder files;
};

TEST_F(DataPathsTest, SameContentSharesOneCacheFolder)
{
    files.Write("a.pdf", "%PDF-1.4 same bytes");
    files.Write("other name.pdf", "%PDF-1.4 same bytes");
    // The folder name depends only on the bytes, not on the file name: both files hold the same
    // content, so the later call returns the same folder. The folder sits directly inside the run
    // cache.
    const std::wstring first = GetFileCacheFolder(files.Wide("a.pdf"));
    EXPECT_EQ(first, GetRunCacheFolder() + L"/056dc3ccab240d281b73b68f3e0757e9");
    // The run cache is one level below data/pelzorvin/cache.
    EXPECT_EQ(GetFileFolder(GetRunCacheFolder()), data.Wide("pelzorvin/cache"));
    EXPECT_TRUE(FolderExists(first));
    EXPECT_EQ(GetFileCacheFolder(files.Wide("other name.pdf")), first);
}

TEST_F(DataPathsTest, EditedFileGetsNewCacheFolder)
{
    files.Write("a.pdf", "%PDF-1.4 version one");
    const std::wstring before = GetFileCacheFolder(files.Wide("a.pdf"));
    files.Write("a.pdf", "%PDF-1.4 version two");
    const std::wstring after = GetFileCacheFolder(files.Wide("a.pdf"));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_NE(before, after);
    EXPECT_TRUE(FolderExists(before));
    EXPECT_TRUE(FolderExists(after));
}

TEST_F(DataPathsTest, MissingFileGivesEmptyAndMakesNothing)
{
    // A missing file and a folder both give an empty path. The check after them shows that not
    // even the cache folder is made for such input.
    EXPECT_EQ(GetFileCacheFolder(files.Wide("missing.pdf")), L"");
    EXPECT_EQ(GetFileCacheFolder(files.Wide()), L"") << "a folder has no content to name";
    EXPECT_FALSE(FileExists(data.Wide("pelzorvin/cache")));
}

TEST_F(DataPathsTest, CacheNamesCannotLeaveTheCache)
{
    // The empty name, the dot entries, and names holding a separator or starting at the root are
    // all refused, and nothing is made outside the cache.
    for (const char* name : {"", ".", "..", "../outside", "a/b", "/etc"}) {
        EXPECT_EQ(GetCacheFolder(name), L"") << name;
    }
    EXPECT_FALSE(FileExists(data.Wide("outside")));
    EXPECT_EQ(GetCacheFolder("download"), data.Wide("pelzorvin/cache/download"));
    EXPECT_TRUE(FolderExists(data.Wide("pelzorvin/cache/download")));
}

TEST_F(DataPathsTest, TempFilePathIsNewEachTime)
{
    // Names look like run-<id>/temp/<upper-case GUID>.png; the extension is passed without its
    // dot.
    const std::regex shape(".*/pelzorvin/cache/run-[^/]+/temp/[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png");
    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i) {
        const std::wstring path = MakeTempFilePath(L"png");
        EXPECT_TRUE(std::regex_match(Narrow(path), shape)) << Narrow(path);
        EXPECT_EQ(GetFileFolder(path), GetRunCacheFolder() + L"/temp");
        seen.insert(path);
    }
    // All 20 calls gave different paths.
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_TRUE(FolderExists(GetRunCacheFolder() + L"/temp"));
}

// A copy of the program that ends without cleaning up (it crashed, or was killed) after making a
// temporary picture, then one that starts: nothing of the first is left in the cache.
[[noreturn]] void ExitLeavingATemporaryPicture(const std::wstring& dataFolder)
{
    CAppContext::Instance().Init(TestEnvironment(dataFolder));
    const std::wstring picture = MakeTempFilePath(L"png");
    // _Exit skips destructors and exit handlers, so the picture stays behind as after a crash.
    // Exit code 0 means a path was made and the file exists there.
    std::_Exit(picture.empty() || !FileExists(picture) ? 1 : 0);
}

TEST_F(DataPathsTest, TemporaryPicturesOfACopyThatEndedGoAtTheNextStart)
{
    // The fast style forks this process, so the child reaches the same data folder directly.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(ExitLeavingATemporaryPicture(data.Wide("pelzorvin")), testing::ExitedWithCode(0), "");
    const std::filesystem::path cache = data.Path("pelzorvin/cache");
    const auto files = [&cache] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
            if (!entry.is_directory())
                found.push_back(entry.path().string());
        return found;
    };
    // SetUp creates no files in the cache, so the single file found is the child's picture.
    ASSERT_EQ(files().size(), 1u) << "the ended copy's picture";

    // After the ended run's cache is removed, no regular file is left anywhere under the cache.
    RemoveEndedPageCaches(data.Wide("pelzorvin"));
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(DataPathsTest, FoldersThatCannotBeMadeGiveEmptyPaths)
{
    // A file where "cache" and "user" should be: nothing can be made below them.
    data.Write("pelzorvin/cache", "not a folder");
    data.Write("pelzorvin/user", "not a folder");
    EXPECT_EQ(MakeTempFilePath(L"png"), L"") << "never a path at the file-system root";
    EXPECT_EQ(GetCacheFolder("download"), L"");
    EXPECT_EQ(GetUserFolder(), L"");
    files.Write("a.pdf", "x");
    EXPECT_EQ(GetFileCacheFolder(files.Wide("a.pdf")), L"");
}

TEST_F(DataPathsTest, UserFolderIsOwnerOnly)
{
    const std::wstring user = GetUserFolder();
    EXPECT_EQ(user, data.Wide("pelzorvin/user"));
    struct stat info {};
    ASSERT_EQ(::stat(data.Path("pelzorvin/user").c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0700 means read, write and search for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
