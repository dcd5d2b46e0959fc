// Page pictures in the cache live exactly as long as a window shows their file: they go with the
// file, with its window, and at the end of the program; a copy of the program that starts removes
// what ended copies left and nothing another running copy shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/page_cache.h"
#include "app/text_util.h"
#include "tests/app/folder_lock.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/crop_wnd.h"
#include "ui/organizer_wnd.h"
#include "ui/pdf_view_wnd.h"

namespace {

namespace fs = std::filesystem;

// The cache folder of the content of `file` in this copy's run folder (it need not exist).
fs::path ContentFolder(const std::wstring& file) {
    return fs::path(WideToUtf8(GetRunCacheFolder())) / FileMd5(file);
}

bool HoldsPictures(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && !fs::is_empty(folder, error);
}

enum class Action { RemoveTheFile, CloseTheWindow, OpenAnotherFile };

struct ReleaseCase {
    const char* name;
    std::unique_ptr<CBaseWnd> (*make)();
    Action action;
    // The same file is shown by a second window of the same kind meanwhile.
    bool alsoShownElsewhere;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

std::unique_ptr<CBaseWnd> Organizer() {
    return std::make_unique<COrganizerWnd>();
}

std::unique_ptr<CBaseWnd> AddImage() {
    return std::make_unique<CPdfViewWnd>();
}

std::unique_ptr<CBaseWnd> Crop() {
    return std::make_unique<CCropWnd>();
}

const ReleaseCase kReleases[] = {
    {"OrganizerFileRemoved", Organizer, Action::RemoveTheFile, false},
    {"OrganizerClosed", Organizer, Action::CloseTheWindow, false},
    {"OrganizerGivenAnotherFile", Organizer, Action::OpenAnotherFile, false},
    {"OrganizerClosedWhileAnotherShowsTheFile", Organizer, Action::CloseTheWindow, true},
    {"OrganizerFileRemovedWhileAnotherShowsIt", Organizer, Action::RemoveTheFile, true},
    {"AddImageFileRemoved", AddImage, Action::RemoveTheFile, false},
    {"AddImageClosed", AddImage, Action::CloseTheWindow, false},
    {"AddImageClosedWhileAnotherShowsTheFile", AddImage, Action::CloseTheWindow, true},
    {"CropFileRemoved", Crop, Action::RemoveTheFile, false},
    {"CropClosed", Crop, Action::CloseTheWindow, false},
    {"CropGivenAnotherFile", Crop, Action::OpenAnotherFile, false},
    {"CropClosedWhileAnotherShowsTheFile", Crop, Action::CloseTheWindow, true},
};

class PageCacheReleaseTest : public ToolWindowTest, public testing::WithParamInterface<ReleaseCase> {
protected:
    // A window of the case's kind showing `path`, its pictures made.
    std::unique_ptr<CBaseWnd> Show(const std::wstring& path) {
        std::unique_ptr<CBaseWnd> window = GetParam().make();
        EXPECT_TRUE(OpenWindow(*window));
        EXPECT_TRUE(DropOn(*window, L"upload_box", {path}));
        RunTasks();
        return window;
    }
    // Closes the window and lets it go, as the kit deletes a tool window after its last message.
    void Close(std::unique_ptr<CBaseWnd>& window) {
        CloseWindow(*window);
        window.reset();
    }
};

TEST_P(PageCacheReleaseTest, PicturesGoWhenNoWindowShowsTheirFile) {
    const ReleaseCase& c = GetParam();
    uitest::WriteNumberedPdf(File("doc.pdf"), 3);
    uitest::WriteNumberedPdf(File("other.pdf"), 2);
    const fs::path pictures = ContentFolder(File("doc.pdf"));

    std::unique_ptr<CBaseWnd> window = Show(File("doc.pdf"));
    std::unique_ptr<CBaseWnd> elsewhere = c.alsoShownElsewhere ? Show(File("doc.pdf")) : nullptr;
    ASSERT_TRUE(HoldsPictures(pictures)) << pictures;

    switch (c.action) {
        case Action::RemoveTheFile:
            ASSERT_TRUE(driver->Click(*window, L"removeFile_btn"));
            break;
        case Action::CloseTheWindow:
            Close(window);
            break;
        case Action::OpenAnotherFile:
            ASSERT_TRUE(DropInTheMiddle(*window, File("other.pdf")));
            RunTasks();
            EXPECT_TRUE(HoldsPictures(ContentFolder(File("other.pdf")))) << "the new file's pictures";
            break;
    }
    EXPECT_EQ(fs::exists(pictures), c.alsoShownElsewhere) << "pictures stay only while another window shows them";
    if (elsewhere) {
        Close(elsewhere);
        EXPECT_FALSE(fs::exists(pictures)) << "gone with the last window that showed them";
    }
    if (window)
        Close(window);
    EXPECT_TRUE(fs::is_empty(WideToUtf8(GetRunCacheFolder()))) << "nothing is left once no window shows a file";
}

INSTANTIATE_TEST_SUITE_P(Windows, PageCacheReleaseTest, testing::ValuesIn(kReleases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- through the program: the cleaning at start and the end of the run

class PageCacheProgramTest : public ProgramTest {};

TEST_F(PageCacheProgramTest, AStartRemovesWhatEndedCopiesLeftAndAnEndLeavesNoPictures) {
    const fs::path cache = dataFolder / "cache";
    const auto leave = [&cache](const std::string& folder) {
        fs::create_directories(cache / folder);
        std::ofstream(cache / folder / "1-800-800.png") << "picture";
    };
    leave("run-Ended1/056dc3ccab240d281b73b68f3e0757e9");
    leave("056dc3ccab240d281b73b68f3e0757e9");  // kept directly in the cache by earlier versions
    leave("run-Alive1/d41d8cd98f00b204e9800998ecf8427e");
    leave("download");
    const FolderLock anotherCopy(cache / "run-Alive1");
    ASSERT_TRUE(anotherCopy.IsLocked());
    const std::wstring input = temp.Wide("doc.pdf");
    uitest::WriteNumberedPdf(input, 3);
    StartSignedIn("oPz-cache-0001", "缓存用户", false);

    std::wstring ownRun;
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        EXPECT_FALSE(fs::exists(cache / "run-Ended1")) << "a copy that ended";
        EXPECT_FALSE(fs::exists(cache / "056dc3ccab240d281b73b68f3e0757e9")) << "an earlier version's pictures";
        EXPECT_TRUE(fs::exists(cache / "run-Alive1/d41d8cd98f00b204e9800998ecf8427e/1-800-800.png"))
            << "another copy still runs";
        EXPECT_TRUE(fs::exists(cache / "download/1-800-800.png"));

        CBaseWnd* organizer = run.OpenToolWindow(5);
        ASSERT_NE(organizer, nullptr);
        ASSERT_TRUE(run.DropOn(*organizer, L"upload_box", {input}));
        run.Settle();
        ASSERT_EQ(organizer->GetItemCount(), 3u);
        ownRun = GetRunCacheFolder();
        EXPECT_TRUE(HoldsPictures(ContentFolder(input)));
        // The window closes as its close button does; the kit deletes it.
        ASSERT_TRUE(run.driver.Click(*organizer, L"cancel_btn"));
        run.Settle();
        EXPECT_FALSE(fs::exists(ContentFolder(input)));
    });
    ASSERT_FALSE(ownRun.empty());
    EXPECT_FALSE(fs::exists(WideToUtf8(ownRun))) << "the run's own folder goes at the end";
    EXPECT_TRUE(fs::exists(cache / "run-Alive1/d41d8cd98f00b204e9800998ecf8427e/1-800-800.png"));
}

}  // namespace
