// Temporary files under names someone could guess. With the names made predictable, whatever
// already stands at the temporary name (a file, a link to a file, a dangling link) is never
// opened, written, followed or moved away: the writer passes over it to the next name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>

#include "app/app_context.h"
#include "app/data_paths.h"
#include "app/page_cache.h"
#include "app/png_util.h"
#include "app/text_util.h"
#include "png_test_io.h"
#include "temp_folder.h"
#include "temporary_names.h"
#include "test_context.h"

namespace {

namespace fs = std::filesystem;

enum class Planted { File, LinkToFile, DanglingLink };

// Something of someone else's at `at`; `victim` is where a link there leads.
void Plant(Planted kind, const fs::path& at, const fs::path& victim)
{
    fs::create_directories(at.parent_path());
    switch (kind) {
    case Planted::File:
        std::ofstream(at, std::ios::binary) << "someone else's file";
        break;
    case Planted::LinkToFile:
        std::ofstream(victim, std::ios::binary) << "someone else's file";
        fs::create_symlink(victim, at);
        break;
    case Planted::DanglingLink:
        fs::create_symlink(victim, at);
        break;
    }
}

// Everything at `at` and behind it is as Plant left it.
void ExpectUntouched(Planted kind, const fs::path& at, const fs::path& victim)
{
    if (kind == Planted::File) {
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(at))) << at;
        EXPECT_EQ(TempFolder::Read(at), "someone else's file");
        return;
    }
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(at))) << at;
    EXPECT_EQ(fs::read_symlink(at), victim);
    if (kind == Planted::LinkToFile) {
        EXPECT_EQ(TempFolder::Read(victim), "someone else's file");
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "nothing was made through the link";
    }
}

bool WriteSmallPng(const fs::path& path)
{
    TestPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rows = {255, 255, 255, 0, 0, 0};  // white, black
    return WriteTestPicture(path.string(), picture);
}

// One maker of temporary files: what it needs first, the temporary name it will try first, and
// the write that must succeed under another name.
struct Maker {
    const char* name;
    void (*prepare)(const TempFolder& temp);
    fs::path (*plantedAt)(const TempFolder& temp);
    bool (*write)(const TempFolder& temp);
};

void PrintTo(const Maker& maker, std::ostream* os)
{
    *os << maker.name;
}

void InitContext(const TempFolder& temp)
{
    ASSERT_TRUE(CAppContext::Instance().Init(TestEnvironment(temp.Wide("pelzorvin"))));
}

const Maker kMakers[] = {
    {"SettingsFile", InitContext,
     [](const TempFolder& temp) { return temp.Path("pelzorvin/conf.dat.PLANTED.tmp"); },
     [](const TempFolder& temp) {
         CAppContext::Instance().SaveConfig();
         return TempFolder::Read(temp.Path("pelzorvin/conf.dat")).find("[user]") != std::string::npos;
     }},
    {"TurnedPngCopy", [](const TempFolder& temp) { ASSERT_TRUE(WriteSmallPng(temp.Path("page.png"))); },
     [](const TempFolder& temp) { return temp.Path("page_90.png.PLANTED.tmp"); },
     [](const TempFolder& temp) {
         return RotatePngFile(temp.Wide("page.png"), temp.Wide("page_90.png"), 90) &&
                fs::is_regular_file(temp.Path("page_90.png"));
     }},
    // The name handed out is the file's own, which the caller writes over.
    {"TemporaryPictureInTheCache",
     [](const TempFolder& temp) {
         InitContext(temp);
         ASSERT_TRUE(WriteSmallPng(temp.Path("signature.png")));
     },
     [](const TempFolder&) { return fs::path(WideToUtf8(GetRunCacheFolder())) / "temp/PLANTED.png"; },
     [](const TempFolder& temp) {
         const std::wstring path = MakeTempFilePath(L"png");
         return !path.empty() && RemoveImageBackground(temp.Wide("signature.png"), path) &&
                fs::file_size(fs::path(WideToUtf8(path))) > 0;
     }},
};

const Planted kPlantedKinds[] = {Planted::File, Planted::LinkToFile, Planted::DanglingLink};
const char* const kPlantedNames[] = {"File", "LinkToFile", "DanglingLink"};

void PrintTo(Planted kind, std::ostream* os)
{
    *os << kPlantedNames[static_cast<int>(kind)];
}

class TemporaryNameTaken : public testing::TestWithParam<std::tuple<Maker, Planted>> {
protected:
    TempFolder temp;
};

TEST_P(TemporaryNameTaken, IsPassedOverAndLeftAsItWas)
{
    const auto& [maker, kind] = GetParam();
    maker.prepare(temp);
    const fs::path at = maker.plantedAt(temp);
    const fs::path victim = temp.Path("victim.txt");
    Plant(kind, at, victim);

    const ScopedTemporaryNames names;
    EXPECT_TRUE(maker.write(temp));
    EXPECT_GT(names.Handed(), 1) << "the planted name was tried first and passed over";
    ExpectUntouched(kind, at, victim);
}

INSTANTIATE_TEST_SUITE_P(Makers, TemporaryNameTaken,
                         testing::Combine(testing::ValuesIn(kMakers), testing::ValuesIn(kPlantedKinds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    kPlantedNames[static_cast<int>(std::get<1>(info.param))];
                         });

}  // namespace
