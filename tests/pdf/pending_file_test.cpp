// The temporary output every writing operation goes through, in a folder other users can write
// to: what is written goes only into the file that was created, and moving it into place never
// replaces what someone else put there.

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "pdf/mu/error.h"
#include "pdf/ops/pending_file.h"
#include "pdf_test_support.h"
#include "tests/app/file_size_limit.h"
#include "tests/app/temporary_names.h"

using namespace pdftest;
namespace fs = std::filesystem;

namespace {

class PendingFileTest : public testing::Test {
protected:
    // The temporary file of a PendingFile in `out`: the only entry there.
    fs::path OnlyEntry() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(out))
            entries.push_back(entry.path());
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? fs::path() : entries.front();
    }

    static void Write(PendingFile& file, const char* text) {
        mu::Call(fz_write_string, file.Output(), text);
    }

    // Closes the file and moves it to its name or the next free one.
    static std::wstring MoveAsNew(PendingFile& file) {
        file.CloseUnsynced();
        return file.MoveAsNew();
    }

    TempFolder folder;
    const fs::path base = fs::path(WideToUtf8(folder.Path()));
    const fs::path out = base / "out";
    const std::wstring target = Utf8ToWide((out / "result.pdf").string());

    void SetUp() override { fs::create_directory(out); }
};

// Someone swaps the temporary name for a link to a file of ours: the bytes still go into the
// file that was created, the victim is untouched, and the link is never moved into place.
TEST_F(PendingFileTest, SymlinkSwappedInIsNotFollowed) {
    const std::wstring victim = folder.File(L"victim.txt");
    WriteText(victim, "precious");
    PendingFile file(target);
    const fs::path temporary = OnlyEntry();
    fs::remove(temporary);
    fs::create_symlink(WideToUtf8(victim), temporary);

    Write(file, "written by the operation");
    EXPECT_THROW(file.Commit(), std::system_error);
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / "result.pdf")));
}

TEST_F(PendingFileTest, CommitMovesWhatWasWrittenIntoPlace) {
    {
        PendingFile file(target);
        Write(file, "complete");
        file.Commit();
    }
    EXPECT_EQ(ReadBytes(target), "complete");
    EXPECT_EQ(ListFolder(Utf8ToWide(out.string())), std::vector<std::wstring>{L"result.pdf"});
}

// A write that fails (a full disk) fails the commit and leaves nothing.
TEST_F(PendingFileTest, FailedWriteLeavesNothing) {
    {
        PendingFile file(target);
        const FileSizeLimit limit(4);
        EXPECT_THROW(
            {
                Write(file, "more than four bytes, flushed on commit");
                file.Commit();
            },
            mu::Error);
    }
    EXPECT_TRUE(fs::is_empty(out));
}

// What occupies the chosen name between the choice and the move: never replaced, never followed;
// the output takes the next free numbered name.
struct Occupant {
    const char* name;
    void (*make)(const fs::path& at, const fs::path& elsewhere);
};

const Occupant kOccupants[] = {
    {"File", [](const fs::path& at, const fs::path&) { WriteText(Utf8ToWide(at.string()), "someone else's"); }},
    {"DanglingLink", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere, at); }},
    {"Folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
};

class NameTakenMeanwhile : public PendingFileTest, public testing::WithParamInterface<Occupant> {};

TEST_P(NameTakenMeanwhile, IsNotOverwrittenAndTheNextNameIsUsed) {
    const fs::path elsewhere = base / "not-to-be-created.pdf";
    PendingFile file(target);
    Write(file, "new part");
    GetParam().make(out / "result.pdf", elsewhere);
    const fs::file_status before = fs::symlink_status(out / "result.pdf");

    const std::wstring used = MoveAsNew(file);
    EXPECT_EQ(used, Utf8ToWide((out / "result(1).pdf").string()));
    EXPECT_EQ(ReadBytes(used), "new part");
    EXPECT_EQ(fs::symlink_status(out / "result.pdf").type(), before.type());
    EXPECT_FALSE(fs::exists(elsewhere));
    if (fs::is_regular_file(fs::symlink_status(out / "result.pdf"))) {
        EXPECT_EQ(ReadBytes(Utf8ToWide((out / "result.pdf").string())), "someone else's");
    }
}

TEST_P(NameTakenMeanwhile, NumberedNamesTakenTooAreSkipped) {
    PendingFile file(target);
    Write(file, "new part");
    GetParam().make(out / "result.pdf", base / "a.pdf");
    GetParam().make(out / "result(1).pdf", base / "b.pdf");
    EXPECT_EQ(MoveAsNew(file), Utf8ToWide((out / "result(2).pdf").string()));
}

INSTANTIATE_TEST_SUITE_P(Occupants, NameTakenMeanwhile, testing::ValuesIn(kOccupants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PendingFileTest, FreeNameIsUsedAsItIs) {
    PendingFile file(target);
    Write(file, "part");
    EXPECT_EQ(MoveAsNew(file), target);
    EXPECT_EQ(ReadBytes(target), "part");
}

// The temporary name made predictable: what stands there (a file, a link to a file, a dangling
// link) is passed over and left as it was, and the output is written all the same.
struct PlantedTemporary {
    const char* name;
    bool link;
    bool dangling;
};

class TemporaryNameTaken : public PendingFileTest, public testing::WithParamInterface<PlantedTemporary> {};

const PlantedTemporary kPlantedTemporaries[] = {
    {"File", false, false},
    {"LinkToFile", true, false},
    {"DanglingLink", true, true},
};

TEST_P(TemporaryNameTaken, IsPassedOverAndLeftAsItWas) {
    const PlantedTemporary& c = GetParam();
    const fs::path planted = out / ".pz-PLANTED.tmp";
    const fs::path victim = base / "victim.txt";
    if (!c.dangling)
        WriteText(Utf8ToWide((c.link ? victim : planted).string()), "someone else's file");
    if (c.link)
        fs::create_symlink(victim, planted);

    const ScopedTemporaryNames names;
    {
        PendingFile file(target);
        Write(file, "complete");
        file.Commit();
    }
    EXPECT_GT(names.Handed(), 1) << "the planted name was tried first";
    EXPECT_EQ(ReadBytes(target), "complete");
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(planted)), c.link);
    if (c.dangling) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    } else {
        EXPECT_EQ(ReadBytes(Utf8ToWide((c.link ? victim : planted).string())), "someone else's file");
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, TemporaryNameTaken, testing::ValuesIn(kPlantedTemporaries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
