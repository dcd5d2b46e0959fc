/*
 * Checks CFileVersionInfo against the test program's own file: a new object is not valid and has
 * an empty version, and Create on the module path gives a four-part dotted version. A failed
 * Create clears the earlier result, and a later success brings back the same text.
 */
#include "app/file_version_info.h"

#include <regex>

#include <gtest/gtest.h>

#include "app/file_util.h"
#include "temp_folder.h"

namespace {

TEST(FileVersionInfo, ExecutableHasFourPartVersion)
{
    CFileVersionInfo info;
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.FileVersion(), L"");
    ASSERT_TRUE(info.Create(GetModulePath()));
    EXPECT_TRUE(info.IsValid());
    EXPECT_TRUE(std::regex_match(Narrow(info.FileVersion()), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << Narrow(info.FileVersion());
}

TEST(FileVersionInfo, SecondCreateReplacesFirst)
{
    TempFolder temp;
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create(GetModulePath()));
    const std::wstring version = info.FileVersion();
    EXPECT_FALSE(info.Create(temp.Wide("missing")));
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.FileVersion(), L"");
    EXPECT_FALSE(info.Create(temp.Wide())) << "a folder is no program file";
    EXPECT_FALSE(info.Create(L""));
    ASSERT_TRUE(info.Create(GetModulePath()));
    EXPECT_EQ(info.FileVersion(), version);
}

}  // namespace
