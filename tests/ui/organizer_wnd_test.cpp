// The organizer window: through its card end to end (pages moved, turned, deleted and a picture
// inserted, then saved), what an item shows while hovered, and the cases where pages are missing
// or still on their way.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/data_paths.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/label.h"
#include "kit/image/image_attribute.h"
#include "kit/control/virtual_list_box.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/organizer_wnd.h"
#include "ui/pdf_item_ui.h"
#include "ui/turned_picture.h"
#include "pdf/ops/organize_pages.h"

namespace {

namespace fs = std::filesystem;

// Integer halving; for example, a rect at left 10 with width 25 gives x 22.
ui::UiPoint CentreOfRect(const ui::UiRect& r) {
    return {r.left + r.Width() / 2, r.top + r.Height() / 2};
}

// The item that shows entry `index`, scrolled into view and hovered like the user would.
CPdfItemUI* HoverItem(ui::TestDriver& driver, ui::Window& window, size_t index) {
    // Returns null as soon as the list, the item or the mouse move is missing or fails.
    auto* list = driver.Find<ui::VirtualListBox>(window, L"pdflist");
    if (list == nullptr)
        return nullptr;
    // Scrolling comes first and events are processed so the list has laid out the row before the
    // item for it is requested.
    list->EnsureVisible(index);
    driver.ProcessEvents();
    auto* item = dynamic_cast<CPdfItemUI*>(list->GetItemForElement(index));
    if (item == nullptr || !driver.MoveTo(window, CentreOfRect(item->GetRect())))
        return nullptr;
    return item;
}

// Clicks the toolbar button `name` of the item that shows entry `index`.
bool ClickOnItem(ui::TestDriver& driver, ui::Window& window, size_t index, const std::wstring& name) {
    CPdfItemUI* item = HoverItem(driver, window, index);
    ui::Control* button = item != nullptr ? item->FindSubControl(name) : nullptr;
    // The item is hovered first because its toolbar buttons are shown only while it is hovered; a
    // hidden button counts as a failed click.
    return button != nullptr && button->IsVisible() && driver.ClickAt(window, CentreOfRect(button->GetRect()));
}

bool IsShown(const CPdfItemUI& item, const std::wstring& name) {
    const ui::Control* control = item.FindSubControl(name);
    return control != nullptr && control->IsVisible();
}

class OrganizerRoadTest : public ProgramTest {};

TEST_F(OrganizerRoadTest, MoveTurnDeleteAndInsertAPictureThenSave) {
    // The program starts signed in so that the whole tool can run and its operation log can be
    // checked at the end.
    StartSignedIn("oPz-edit-0001", "编辑用户", false);
    const std::wstring input = temp.Wide("doc.pdf");
    // Three pages whose sizes and colours differ, so the checks after saving can tell them apart.
    uitest::WriteNumberedPdf(input, 3);
    const fs::path pictures = temp.Path("pictures");
    fs::create_directories(pictures);
    const std::wstring picture = (pictures / "insert.png").wstring();
    uitest::WritePng(picture, 80, 40);
    // A file of the user's that bears the name of a turned copy: never shown in its place.
    uitest::WritePng((pictures / "insert_90.png").wstring(), 10, 10);
    const std::wstring output = temp.Wide("edited.pdf");

    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(5);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {input}));
        // Settle lets the page loads finish; after that the upload box and progress bar are
        // hidden.
        run.Settle();
        ASSERT_EQ(window->GetItemCount(), 3u);
        EXPECT_FALSE(window->FindControl(L"upload_box")->IsVisible());
        EXPECT_FALSE(window->FindControl(L"progress_ctrl")->IsVisible());

        // While hovered an item shows its number; only the last one offers to insert after it.
        for (size_t i = 0; i < 3; ++i) {
            CPdfItemUI* item = HoverItem(run.driver, *window, i);
            ASSERT_NE(item, nullptr) << i;
            EXPECT_TRUE(IsShown(*item, L"toolbar_layout"));
            // Page labels count from 1 while list indexes count from 0.
            EXPECT_EQ(dynamic_cast<ui::Label*>(item->FindSubControl(L"page_lbl"))->GetText(), IntToWString(int(i) + 1));
            EXPECT_TRUE(IsShown(*item, L"add_left_btn"));
            EXPECT_EQ(IsShown(*item, L"add_right_btn"), i == 2) << i;
        }

        // Each trailing comment gives the page order or the turn after that click.
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 0, L"right_move_btn"));   // 2 1 3
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 1, L"right_rotate_btn"));  // page 1 a quarter turn
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 1, L"right_rotate_btn"));  // ... and another
        // Entry 1 now holds page 1, turned twice, which is half a turn.
        CPdfItemUI* turned = HoverItem(run.driver, *window, 1);
        ASSERT_NE(turned, nullptr);
        const std::wstring shown = turned->FindSubControl(L"image_ctrl")->GetBkImage();
        const std::wstring pagePicture = window->GetPages()[1].imagePath;
        // The expected preview is a copy next to the page picture, named with its stem plus
        // "_180.png" for the half turn.
        const std::wstring copy = GetFileFolder(pagePicture) + L"/" + GetFileStem(pagePicture) + L"_180.png";
        // rfind with position 0 is a starts-with test; the image value must begin with the quoted
        // file path followed by a space.
        EXPECT_EQ(shown.rfind(L"file=" + ui::QuoteImageValue(copy) + L" ", 0), 0u) << WideToUtf8(shown);
        EXPECT_TRUE(FileExists(copy));
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 2, L"left_rotate_btn"));  // page 3 turned left
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 0, L"del_btn"));          // 1 3

        // The insert button opens a file dialog, so its answer is queued before the click.
        run.driver.AnswerNextFileDialog({picture});
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 0, L"add_left_btn"));  // picture 1 3
        run.Settle();
        ASSERT_EQ(window->GetItemCount(), 3u);
        // After the picture goes in at the front, page 1 moves to entry 1 and its label shows 2.
        EXPECT_EQ(dynamic_cast<ui::Label*>(HoverItem(run.driver, *window, 1)->FindSubControl(L"page_lbl"))->GetText(),
                  L"2");
        ASSERT_TRUE(ClickOnItem(run.driver, *window, 0, L"right_rotate_btn"));  // the picture turned too
        const std::wstring shownPicture = HoverItem(run.driver, *window, 0)->FindSubControl(L"image_ctrl")->GetBkImage();
        // The user's own insert_90.png lies in the pictures folder, so the path check below is
        // what proves the cached copy is shown.
        EXPECT_NE(shownPicture.find(L"insert_90.png"), std::wstring::npos) << WideToUtf8(shownPicture);
        EXPECT_EQ(shownPicture.find(pictures.wstring()), std::wstring::npos) << "the copy lies in the cache";

        std::vector<std::wstring> boxes;
        run.driver.AnswerNextFileDialog({output});
        // The success box is recorded as "title|text".
        run.RecordNextBox(boxes);
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        EXPECT_EQ(run.driver.FileDialogs().back().title, L"保存PDF");
        // The default name is built from the input's stem plus "_organizer" and passed through
        // MakeDatedName.
        EXPECT_EQ(run.driver.FileDialogs().back().defaultName, MakeDatedName(L"doc_organizer.pdf"));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"成功|编辑PDF完成,保存的文件为：" + output}));
        ASSERT_FALSE(run.driver.ShellRequests().empty());
        // After saving, the program asks the shell to open the saved file.
        EXPECT_EQ(run.driver.ShellRequests().back().target, output);
    });
    const std::vector<uitest::PageSize> sizes = uitest::PageSizes(output);
    ASSERT_EQ(sizes.size(), 3u);
    // The picture turned a quarter: as high as it was wide.
    EXPECT_FLOAT_EQ(sizes[0].height / sizes[0].width, 2.0f);
    // The expected sizes show page 1 at 101 x 100 and page 3 at 103 x 100 before their turns; a
    // half turn keeps the size, and a quarter turn swaps it.
    EXPECT_FLOAT_EQ(sizes[1].width, 101) << "page 1 turned half way keeps its size";
    EXPECT_FLOAT_EQ(sizes[1].height, 100);
    EXPECT_FLOAT_EQ(sizes[2].width, 100) << "page 3 turned a quarter";
    EXPECT_FLOAT_EQ(sizes[2].height, 103);
    // Output pages 1 and 2 are the second and third pages, and they must come from source pages 1
    // and 3.
    EXPECT_EQ(uitest::PageNumberByColour(output, 1), 1);
    EXPECT_EQ(uitest::PageNumberByColour(output, 2), 3);
    EXPECT_EQ(uitest::FileNamesIn(pictures.wstring()), (std::vector<std::string>{"insert.png", "insert_90.png"}))
        << "nothing is written beside the user's picture";
    // Exactly two operations are logged, one for opening the tool and one for the save.
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/organizer/0", "open/organizer/1"}));
}

// ---- pages missing or on their way

class OrganizerWndTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        // Each test starts with the window open and the three pages of doc.pdf already listed;
        // RunTasks makes the page loads finish before the count is checked.
        ASSERT_TRUE(OpenWindow(window));
        uitest::WriteNumberedPdf(File("doc.pdf"), 3);
        window.AddFile(File("doc.pdf"));
        RunTasks();
        ASSERT_EQ(window.GetItemCount(), 3u);
    }
    void TearDown() override {
        // The window is closed before the base teardown runs, while the fixture's driver still
        // exists.
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }

    COrganizerWnd window;
};

TEST_F(OrganizerWndTest, SavingWhilePagesLoadIsRefusedAndAFileWithoutPagesKeepsTheOthers) {
    uitest::WriteNumberedPdf(File("more.pdf"), 2);
    {
        // While the gate is in scope the worker's page loads are held back, so more.pdf stays
        // loading.
        WorkerGate gate;
        driver->AnswerNextFileDialog({File("more.pdf")});
        window.AddFileFromDialog(&window, 0);  // what an item's insert button does
        EXPECT_TRUE(window.FindControl(L"progress_ctrl")->IsVisible());
        RecordBoxes();
        // Saving is refused while pages are still loading.
        ASSERT_TRUE(driver->Click(window, L"save_btn"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"页面还在加载中，请稍后再保存");
        // The only dialog so far is the open dialog answered for more.pdf.
        EXPECT_EQ(driver->FileDialogs().size(), 1u) << "no save dialog";
        // The file goes before its pages are made.
        std::filesystem::remove(temp.Path("more.pdf"));
        RecordBoxes();
    }
    // With the gate released, loading the removed file fails; that shows the error box but keeps
    // the pages and the file already listed.
    RunTasks();
    // Boxes accumulate across RecordBoxes calls, so indexes 0, 1 and 2 are the first, second and
    // third box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, L"错误提示");
    EXPECT_FALSE(boxes[1].text.empty());
    EXPECT_EQ(window.GetItemCount(), 3u) << "the pages already there stay";
    EXPECT_EQ(window.files.size(), 1u);
    EXPECT_FALSE(window.FindControl(L"progress_ctrl")->IsVisible());

    driver->AnswerNextFileDialog({File("saved.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].title, L"成功") << Describe(boxes);
    // The saved file holds only doc.pdf's three pages, in order.
    EXPECT_EQ(uitest::SourcePages(File("saved.pdf")), (std::vector<int>{1, 2, 3}));
}

TEST_F(OrganizerWndTest, ATurnedBmpPreviewShowsWhatTheSavedPageShows) {
    const std::wstring bmp = File("halves.bmp");
    uitest::WriteHalvesBmp(bmp, 40, 20);
    // One quarter turn, clockwise.
    const std::wstring copy = TurnedPicture(bmp, 1, true);
    ASSERT_NE(copy, bmp) << "a picture that is no PNG is turned as well";
    EXPECT_EQ(GetFileName(copy), L"halves_90.png");
    // The copy must lie under the data folder's cache.
    EXPECT_EQ(copy.rfind(File("data/cache/"), 0), 0u) << "in the data folder's cache, not beside the picture";
    // Turned clockwise, the red left half is on top.
    EXPECT_EQ(uitest::ColourAt(copy, 0, 0.5f, 0.25f), 0xFF0000u);
    EXPECT_EQ(uitest::ColourAt(copy, 0, 0.5f, 0.75f), 0x0000FFu);
    PageRecord page;
    page.quarterTurns = 1;
    // The page saved from the picture with the same turn must match the preview.
    ASSERT_TRUE(PdfOrganizePages(File("turned.pdf"), {bmp}, {page}));
    EXPECT_EQ(uitest::ColourAt(File("turned.pdf"), 0, 0.5f, 0.25f), 0xFF0000u);
    EXPECT_EQ(uitest::ColourAt(File("turned.pdf"), 0, 0.5f, 0.75f), 0x0000FFu);
    // Asking again returns the same path, so the copy is not remade.
    EXPECT_EQ(TurnedPicture(bmp, 1, true), copy) << "made once, used again";
    EXPECT_EQ(TurnedPicture(bmp, 4, true), bmp) << "a full turn shows the picture itself";
}

TEST_F(OrganizerWndTest, EveryPageDeletedLeavesNothingToSave) {
    for (int i = 0; i < 3; ++i)
        window.RemovePage(0);
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"没有要导出的PDF页面");
    EXPECT_TRUE(driver->FileDialogs().empty());
}

TEST_F(OrganizerWndTest, RemovingTheFileReturnsToTheUploadArea) {
    // Removing the only file clears the list and shows the upload area again; saving then asks for
    // a file.
    ASSERT_TRUE(driver->Click(window, L"removeFile_btn"));
    EXPECT_FALSE(window.FindControl(L"pdflist")->IsVisible());
    EXPECT_TRUE(window.FindControl(L"upload_box")->IsVisible());
    EXPECT_EQ(window.GetItemCount(), 0u);
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"请选择要编辑的PDF文件");
}

// ---- files added one after another before any picture arrives

// How the first file comes in; the next ones are dropped on the window, which then shows the list.
struct QuickAddCase {
    // Used as the test name.
    const char* name;
    bool firstFromTheDialog;
};

void PrintTo(const QuickAddCase& c, std::ostream* os) {
    *os << c.name;
}

const QuickAddCase kQuickAdds[] = {
    {"AllDropped", false},
    {"FirstChosenThenDropped", true},
};

// Only TearDown is overridden; the window is opened inside the test, after the parameter is known.
class OrganizerQuickAddTest : public ToolWindowTest, public testing::WithParamInterface<QuickAddCase> {
protected:
    void TearDown() override {
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }

    COrganizerWnd window;
};

// The loads of a.pdf and b.pdf are cancelled when the next file takes their place; what they
// bring back (nothing) must not land on c.pdf, the file listed when it arrives.
TEST_P(OrganizerQuickAddTest, TheLastFileIsListedWithItsOwnPagesAndNoBox) {
    ASSERT_TRUE(OpenWindow(window));
    uitest::WriteNumberedPdf(File("a.pdf"), 2);
    uitest::WriteNumberedPdf(File("b.pdf"), 3);
    uitest::WriteNumberedPdf(File("c.pdf"), 4);
    {
        WorkerGate gate;  // no picture arrives until all three are in
        if (GetParam().firstFromTheDialog) {
            driver->AnswerNextFileDialog({File("a.pdf")});
            ASSERT_TRUE(driver->Click(window, L"upload_box"));
        } else {
            ASSERT_TRUE(DropOn(window, L"upload_box", {File("a.pdf")}));
        }
        // Each new file dropped replaces the one before it, so only c.pdf remains listed.
        ASSERT_TRUE(DropInTheMiddle(window, File("b.pdf")));
        ASSERT_TRUE(DropInTheMiddle(window, File("c.pdf")));
        ASSERT_EQ(window.files.size(), 1u);
        EXPECT_EQ(window.files[0].name, L"c.pdf");
    }
    // The held loads, including the cancelled ones for a.pdf and b.pdf, finish here.
    RunTasks();
    EXPECT_EQ(driver->UnansweredModals(), 0u) << "no box";
    ASSERT_EQ(window.files.size(), 1u);
    EXPECT_EQ(window.files[0].name, L"c.pdf");
    const std::vector<PageRecord> pages = window.GetPages();
    ASSERT_EQ(pages.size(), 4u) << "c.pdf's four pages, none of a.pdf or b.pdf";
    // Every page must come from file 0, in order, with its picture in c.pdf's own cache folder.
    const std::wstring cFolder = GetFileCacheFolder(File("c.pdf"));
    for (size_t k = 0; k < pages.size(); ++k) {
        EXPECT_EQ(pages[k].fileIndex, 0);
        EXPECT_EQ(pages[k].pageIndex, static_cast<int>(k));
        EXPECT_EQ(GetFileFolder(pages[k].imagePath), cFolder) << "a picture of c.pdf";
    }
    EXPECT_FALSE(window.FindControl(L"progress_ctrl")->IsVisible());
    EXPECT_TRUE(window.FindControl(L"pdflist")->IsVisible());

    driver->AnswerNextFileDialog({File("saved.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功") << Describe(boxes);
    // The saved file holds c.pdf's four pages and nothing from the earlier files.
    EXPECT_EQ(uitest::SourcePages(File("saved.pdf")), (std::vector<int>{1, 2, 3, 4}));
}

// The test names are prefixed with "Ways" and end with the case name.
INSTANTIATE_TEST_SUITE_P(Ways, OrganizerQuickAddTest, testing::ValuesIn(kQuickAdds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
