// The merge and images-to-PDF windows: through their cards end to end (files dropped and chosen,
// the list reordered, the merge on the worker with its progress bar), and the checks before a
// merge starts.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/button.h"
#include "kit/control/list_box.h"
#include "kit/control/progress.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/merge_image_wnd.h"
#include "ui/merge_wnd.h"

namespace {

namespace fs = std::filesystem;

// Exercises the merge window and the images-to-PDF window in two ways. Road tests run the program,
// open a tool by card number (1 gives the merge window and 7 the picture window), drop or choose
// files, save, and wait with Settle. They then check the written file by page count, page sizes
// and source pages, along with the operation log. Window tests open a tool on ToolWindowTest,
// where RunTasks drains the worker and RecordBoxes collects message boxes. They cover refusals
// before a merge, selection by clicks with modifiers, a save locked while a merge is queued, and a
// failed merge that leaves the window as it was.
class MergeRoadTest : public ProgramTest {};

bool IsShown(ui::Window& window, const std::wstring& name) {
    ui::Control* control = window.FindControl(name);
    // A missing control counts as not shown, so a lookup for an absent name does not crash.
    return control != nullptr && control->IsVisible();
}

int WidthOf(ui::Window& window, const std::wstring& name) {
    ui::Control* control = window.FindControl(name);
    // -1 for a missing control makes a width comparison fail clearly instead of dereferencing
    // null.
    return control != nullptr ? control->GetRect().Width() : -1;
}

TEST_F(MergeRoadTest, ThreePdfsOneDroppedAreMergedInListOrderAfterASortAndAMove) {
    StartSignedIn("oPz-merge-0001", "合并用户", false);
    const fs::path in = temp.Path("in");
    fs::create_directories(in);
    // Told apart in the result by their page counts: 3, 1 and 2 pages.
    const std::wstring three = (in / "c_three.pdf").wstring();
    const std::wstring one = (in / "a_one.pdf").wstring();
    const std::wstring two = (in / "b_two.pdf").wstring();
    // The files are written in an order unlike their names, so the name sort below has a visible
    // effect.
    uitest::WriteNumberedPdf(three, 3);
    uitest::WriteNumberedPdf(one, 1);
    uitest::WriteNumberedPdf(two, 2);
    const fs::path output = temp.Path("out/merged.pdf");
    fs::create_directories(output.parent_path());

    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(1);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetText(), L"合并");
        EXPECT_EQ(TextOf(*window, L"uoload_pdf_info_lbl"), L"支持打开多个文件");
        // The list area stays hidden until the first file arrives.
        EXPECT_FALSE(IsShown(*window, L"file_list_box"));

        // A dropped file is listed like a chosen one: the list area shows beside a narrow upload area.
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {three}));
        run.driver.ProcessEvents();
        EXPECT_TRUE(IsShown(*window, L"file_list_box"));
        EXPECT_TRUE(IsShown(*window, L"line_ctrl"));
        EXPECT_EQ(WidthOf(*window, L"upload_box"), 300);

        // The two chosen files are appended after the dropped one, giving three, one, two before
        // the sort.
        run.driver.AnswerNextFileDialog({one, two});
        ASSERT_TRUE(run.driver.Click(*window, L"file_btn"));
        auto* list = run.driver.Find<ui::ListBox>(*window, L"file_list");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 3u);

        // Names descending: c, b, a; then a moves up one: c, a, b.
        ASSERT_TRUE(run.driver.ChooseComboItem(*window, L"sort_combo", 2));
        run.driver.ProcessEvents();  // the rebuilt rows are laid out
        const ui::UiRect row = list->GetItemAt(2)->GetRect();
        // Clicking the centre of row 2 selects it the way a user would, using the layout just
        // processed.
        ASSERT_TRUE(run.driver.ClickAt(*window, {row.left + row.Width() / 2, row.top + row.Height() / 2}));
        EXPECT_EQ(list->GetSelectedItems(), (std::vector<size_t>{2}));
        ASSERT_TRUE(run.driver.Click(*window, L"up_btn"));
        ASSERT_EQ(window->files.size(), 3u);
        EXPECT_EQ(window->files[1].path, one);

        std::vector<std::wstring> boxes;
        run.driver.AnswerNextFileDialog({output.wstring()});
        run.RecordNextBox(boxes);
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        // Two dialogs: the file chooser from file_btn and then the save dialog.
        ASSERT_EQ(run.driver.FileDialogs().size(), 2u);
        const ui::FileDialogRequest& save = run.driver.FileDialogs()[1];
        EXPECT_EQ(save.kind, ui::FileDialogKind::SaveFile);
        EXPECT_EQ(save.title, L"合并PDF");
        EXPECT_EQ(save.defaultName, MakeDatedName(L"merge.pdf"));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"合并文件成功|合并PDF完成,保存的文件为：" + output.wstring()}));
        ASSERT_FALSE(run.driver.ShellRequests().empty());
        EXPECT_EQ(run.driver.ShellRequests().back().target, output.wstring());

        auto* bar = run.driver.Find<ui::Progress>(*window, L"progress_ctrl");
        ASSERT_NE(bar, nullptr);
        // The bar's maximum is the total page count, 3 + 1 + 2 = 6, and it must reach 6 before
        // being hidden with save enabled again.
        EXPECT_EQ(bar->GetMaxValue(), 6);
        EXPECT_EQ(bar->GetValue(), 6) << "the bar followed the merge to its last page";
        EXPECT_FALSE(bar->IsVisible());
        EXPECT_TRUE(run.driver.Find<ui::Button>(*window, L"save_btn")->IsEnabled());
    });
    // Each output page lists its page number in its source: c_three gives 1, 2, 3, a_one gives 1,
    // and b_two gives 1, 2, which shows the order c, a, b.
    EXPECT_EQ(uitest::SourcePages(output.wstring()), (std::vector<int>{1, 2, 3, 1, 1, 2}));
    // Only the merged file is left in the output folder.
    EXPECT_EQ(uitest::FileNamesIn(output.parent_path().wstring()), std::vector<std::string>{"merged.pdf"});
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/merge/0", "open/merge/1"}));
}

TEST_F(MergeRoadTest, ImagesBecomeOnePagePerImageInListOrder) {
    StartSignedIn("oPz-merge-0002", "图片用户", false);
    const fs::path in = temp.Path("pictures");
    fs::create_directories(in);
    // Each picture has a distinct width at height 50, so page widths show the page order.
    const std::vector<int> widths = {300, 100, 200};
    std::vector<std::wstring> pictures;
    for (size_t i = 0; i < widths.size(); ++i) {
        pictures.push_back((in / std::string("p").append(std::to_string(i)).append(".png")).wstring());
        uitest::WritePng(pictures.back(), widths[i], 50);
    }
    const fs::path output = temp.Path("pictures.pdf");

    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(7);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetText(), L"图片转换PDF");
        run.driver.AnswerNextFileDialog({pictures[0], pictures[1]});
        ASSERT_TRUE(run.driver.Click(*window, L"file_btn"));
        EXPECT_EQ(run.driver.FileDialogs()[0].title, L"选择图片文件，可多选");
        // The drop on the list includes a PDF, which the picture window must leave out, so three
        // files remain.
        ASSERT_TRUE(run.DropOn(*window, L"file_list", {pictures[2], temp.Wide("not-a-picture.pdf")}));
        ASSERT_EQ(window->files.size(), 3u) << "only pictures are taken";

        std::vector<std::wstring> boxes;
        run.driver.AnswerNextFileDialog({output.wstring()});
        // Answering the success box with cancel must keep the file manager closed.
        run.RecordNextBox(boxes, L"cancel_btn");
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"合并文件成功|合并PDF完成,保存的文件为：" + output.wstring()}));
        EXPECT_TRUE(run.driver.ShellRequests().empty()) << "the file manager opens only on confirmation";
    });
    ASSERT_EQ(uitest::CountPages(output.wstring()), 3);
    // Pages keep the pictures' proportions, so their widths tell the pictures apart.
    const std::vector<uitest::PageSize> sizes = uitest::PageSizes(output.wstring());
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_FLOAT_EQ(sizes[1].width / sizes[0].width, 100.0f / 300.0f);
    EXPECT_FLOAT_EQ(sizes[2].width / sizes[0].width, 200.0f / 300.0f);
    // 50 / 300 is the first picture's height to width, kept by its page.
    EXPECT_FLOAT_EQ(sizes[0].height / sizes[0].width, 50.0f / 300.0f);
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/ImgToPdf/0", "open/ImgToPdf/1"}));
}

TEST_F(MergeRoadTest, AMergeStillQueuedWhenItsWindowClosesWritesNothing) {
    StartSignedIn("oPz-merge-0003", "关窗用户", false);
    const std::wstring first = temp.Wide("first.pdf");
    const std::wstring second = temp.Wide("second.pdf");
    uitest::WriteNumberedPdf(first, 1);
    uitest::WriteNumberedPdf(second, 2);
    const fs::path output = temp.Path("never.pdf");
    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(1);
        ASSERT_NE(window, nullptr);
        run.driver.AnswerNextFileDialog({first, second});
        ASSERT_TRUE(run.driver.Click(*window, L"file_btn"));
        {
            // While the gate lives, the worker keeps the merge queued. Cancel closes the window,
            // and the wait makes sure it is gone before the gate releases the worker, so the
            // queued merge finds no window.
            WorkerGate gate;
            run.driver.AnswerNextFileDialog({output.wstring()});
            ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
            ASSERT_TRUE(run.driver.Click(*window, L"cancel_btn"));
            ASSERT_TRUE(run.driver.WaitUntil([&run] { return run.ToolWindow(1) == nullptr; }));
        }
        run.Settle();
        EXPECT_EQ(run.driver.UnansweredModals(), 0u) << "no result box";
    });
    // The queued merge wrote nothing once its window had closed.
    EXPECT_FALSE(fs::exists(output));
}

// A picture that cannot be read is listed like any other (pictures are counted by their name);
// the conversion then fails, and its box names that picture.
struct UnreadablePictureCase {
    const char* name;
    const char* file;
    const char* bytes;
};

void PrintTo(const UnreadablePictureCase& c, std::ostream* os) {
    *os << c.name;
}

// Two names the window takes as pictures: one holding text, one empty.
const UnreadablePictureCase kUnreadablePictures[] = {
    {"TextNamedPng", "notes.png", "meeting notes, not a picture\n"},
    {"EmptyJpeg", "empty.jpg", ""},
};

class MergeImageRoadTest : public ProgramTest, public testing::WithParamInterface<UnreadablePictureCase> {};

TEST_P(MergeImageRoadTest, AFailedConversionNamesThePictureThatCannotBeRead) {
    StartSignedIn("oPz-merge-0003", "图片用户", false);
    const fs::path in = temp.Path("pictures");
    fs::create_directories(in);
    const std::wstring first = (in / "first.png").wstring();
    const std::wstring bad = (in / GetParam().file).wstring();
    const std::wstring last = (in / "last.png").wstring();
    uitest::WritePng(first, 60, 40);
    uitest::WriteBytes(bad, GetParam().bytes);
    uitest::WritePng(last, 60, 40);
    const fs::path output = temp.Path("pictures.pdf");

    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(7);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {first, bad, last}));
        // All three are listed, because files are taken by name before any reading.
        ASSERT_EQ(window->files.size(), 3u);

        std::vector<std::wstring> boxes;
        run.driver.AnswerNextFileDialog({output.wstring()});
        run.RecordNextBox(boxes);
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        // The failure box names the unreadable file by its full path.
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"错误提示|合并PDF失败，图片无法读取\n文件：" + bad}));
        EXPECT_EQ(run.driver.UnansweredModals(), 0u) << "one box";
        EXPECT_EQ(window->files.size(), 3u) << "the list stays, for the picture to be taken off";
    });
    EXPECT_FALSE(fs::exists(output));
    // rfind with position 0 tests whether a name starts with ".pz-", the temporary output prefix
    // the message names; none may be left after the failure.
    for (const std::string& name : uitest::FileNamesIn(temp.Wide()))
        EXPECT_NE(name.rfind(".pz-", 0), 0u) << "a temporary output was left: " << name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, MergeImageRoadTest, testing::ValuesIn(kUnreadablePictures),
                         [](const auto& info) { return std::string(info.param.name); });

// Of several files dropped at once, the one refused is named in its box; the others are listed.
TEST_F(ToolWindowTest, ARefusedFileAmongDroppedOnesIsNamed) {
    // Of the three dropped files only notes.pdf is refused: one box names it, and a and b are
    // listed with b second.
    CMergeWnd window;
    ASSERT_TRUE(OpenWindow(window));
    uitest::WriteNumberedPdf(File("a.pdf"), 2);
    uitest::WriteBytes(File("notes.pdf"), "meeting notes, not a PDF\n");
    uitest::WriteNumberedPdf(File("b.pdf"), 3);
    RecordBoxes();
    ASSERT_TRUE(DropOn(window, L"upload_box", {File("a.pdf"), File("notes.pdf"), File("b.pdf")}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"提示");
    EXPECT_EQ(boxes[0].text, L"选择的文件不是PDF文件\n文件：" + File("notes.pdf"));
    ASSERT_EQ(window.files.size(), 2u);
    EXPECT_EQ(window.files[1].name, L"b.pdf");
    CloseWindow(window);
}

// ---- the checks before a merge

struct CheckCase {
    const char* name;
    int pdfCount;
    const wchar_t* text;
};

class MergeCheckTest : public ToolWindowTest, public ::testing::WithParamInterface<CheckCase> {};

// With no file or a single PDF the save stops at an error box before any file dialog.
TEST_P(MergeCheckTest, RefusesWithoutAskingForAnOutput) {
    CMergeWnd window;
    ASSERT_TRUE(OpenWindow(window));
    for (int i = 0; i < GetParam().pdfCount; ++i) {
        uitest::WriteNumberedPdf(File("in" + std::to_string(i) + ".pdf"), 2);
        window.AddFile(File("in" + std::to_string(i) + ".pdf"));
    }
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, GetParam().text);
    EXPECT_TRUE(driver->FileDialogs().empty());
    CloseWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Lists, MergeCheckTest,
                         ::testing::Values(CheckCase{"NoFile", 0, L"请选择要合并的PDF文件"},
                                           CheckCase{"OnePdf", 1, L"只有一个PDF文件，无需合并"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolWindowTest, MergeImageWindowWithoutPicturesAsksForThem) {
    CMergeImageWnd window;
    ASSERT_TRUE(OpenWindow(window));
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"请选择要合并的图片文件");
    CloseWindow(window);
}

// ---- clicks in the file list: as in every desktop list, then 删除 removes what is selected

struct RowClick {
    size_t row;
    // Modifier flags held during the click, such as ui::kModControl or ui::kModShift.
    unsigned modifiers;
};

struct FileListClickCase {
    const char* name;
    std::vector<RowClick> clicks;
    std::vector<size_t> selected;
    std::vector<std::wstring> leftAfterDelete;
};

void PrintTo(const FileListClickCase& c, std::ostream* os) {
    *os << c.name;
}

// For example, in "ShiftClickFromALaterRow" the plain click on row 2 sets the anchor, shift on row
// 1 selects rows 1 to 2, and deleting them leaves a.pdf.
const FileListClickCase kFileListClicks[] = {
    {"PlainClicksSelectOneRowEach", {{0, ui::kModNone}, {1, ui::kModNone}}, {1}, {L"a.pdf", L"c.pdf"}},
    {"CtrlClickAddsARow", {{0, ui::kModNone}, {2, ui::kModControl}}, {0, 2}, {L"b.pdf"}},
    {"CtrlClickTakesARowOut", {{0, ui::kModNone}, {1, ui::kModControl}, {0, ui::kModControl}}, {1},
     {L"a.pdf", L"c.pdf"}},
    {"ShiftClickSelectsARange", {{0, ui::kModNone}, {2, ui::kModShift}}, {0, 1, 2}, {}},
    {"ShiftClickFromALaterRow", {{2, ui::kModNone}, {1, ui::kModShift}}, {1, 2}, {L"a.pdf"}},
};

class FileListClickTest : public ToolWindowTest, public testing::WithParamInterface<FileListClickCase> {};

TEST_P(FileListClickTest, SelectsAsADesktopListDoes) {
    CMergeWnd window;
    ASSERT_TRUE(OpenWindow(window));
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        uitest::WriteNumberedPdf(File(name), 1);
        window.AddFile(File(name));
    }
    auto* list = driver->Find<ui::ListBox>(window, L"file_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3u);
    for (const RowClick& click : GetParam().clicks) {
        // Rows are laid out before each click because the previous click may have changed the
        // list, and the click point is taken from the current rects.
        window.ArrangeIfNeeded();  // the rows' places, as the window shows them now
        const ui::UiRect row = list->GetItemAt(click.row)->GetRect();
        const ui::UiPoint centre{row.left + row.Width() / 2, row.top + row.Height() / 2};
        ASSERT_TRUE(driver->ClickAt(window, centre, ui::MouseButton::Left, click.modifiers));
    }
    EXPECT_EQ(list->GetSelectedItems(), GetParam().selected);

    // del_btn removes the selected rows from files, and the list must shrink to match.
    ASSERT_TRUE(driver->Click(window, L"del_btn"));
    std::vector<std::wstring> left;
    for (const FileRecord& file : window.files)
        left.push_back(file.name);
    EXPECT_EQ(left, GetParam().leftAfterDelete);
    EXPECT_EQ(list->GetItemCount(), left.size());
    CloseWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileListClickTest, testing::ValuesIn(kFileListClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// A merge window with two PDFs of 2 and 3 pages listed.
class MergeWndTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        ASSERT_TRUE(OpenWindow(window));
        uitest::WriteNumberedPdf(File("a.pdf"), 2);
        uitest::WriteNumberedPdf(File("b.pdf"), 3);
        window.AddFile(File("a.pdf"));
        window.AddFile(File("b.pdf"));
    }
    void TearDown() override {
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }

    CMergeWnd window;
};

// With the gate held, the first save queues a merge and disables save. The second click does
// nothing, so only one dialog is ever asked for. After the gate's scope ends, RunTasks runs the
// merge: one box and 2 + 3 = 5 pages.
TEST_F(MergeWndTest, SaveDoesNothingWhileAMergeRuns) {
    {
        WorkerGate gate;  // the merge waits in the worker's queue
        driver->AnswerNextFileDialog({File("merged.pdf")});
        ASSERT_TRUE(driver->Click(window, L"save_btn"));
        EXPECT_FALSE(driver->Find<ui::Button>(window, L"save_btn")->IsEnabled());
        driver->Click(window, L"save_btn");
        EXPECT_EQ(driver->FileDialogs().size(), 1u);
        EXPECT_EQ(driver->UnansweredFileDialogs(), 0u);
        RecordBoxes();
    }
    RunTasks();
    EXPECT_EQ(boxes.size(), 1u) << Describe(boxes);
    EXPECT_EQ(uitest::CountPages(File("merged.pdf")), 5);
}

TEST_F(MergeWndTest, AFailedMergeLeavesTheWindowAsItWas) {
    // b.pdf is broken after it was listed, so the merge fails while running. The output is not
    // left, the list keeps both files, the bar is hidden and save is enabled again.
    uitest::WriteBytes(File("b.pdf"), "broken meanwhile");
    driver->AnswerNextFileDialog({File("merged.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    RunTasks();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"合并PDF失败");
    EXPECT_FALSE(std::filesystem::exists(temp.Path("merged.pdf")));
    EXPECT_EQ(window.files.size(), 2u);
    EXPECT_FALSE(driver->Find(window, L"progress_ctrl")->IsVisible());
    EXPECT_TRUE(driver->Find(window, L"save_btn")->IsEnabled());
}

}  // namespace
