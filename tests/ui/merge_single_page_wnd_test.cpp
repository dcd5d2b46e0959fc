// The several-pages-per-sheet window: the grid values it takes, the offered name, the sheet
// preview (sheet list, cells, shape, what an invalid grid shows), the save, and the whole road
// through the "合并一页" card.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/box.h"
#include "kit/control/combo.h"
#include "kit/control/rich_edit.h"
#include "pdf/mu/document.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/main_wnd.h"
#include "ui/merge_single_page_wnd.h"

namespace {

// Tests the window that puts several PDF pages on each output sheet. Grid parsing is checked by a
// table of typed texts, and the offered file name is checked directly. The fixture opens a
// CMergeSinglePageWnd, finds the sheet box and the row and column edits, and adds numbered PDFs,
// waiting until their page pictures are listed. SheetCells then reads the preview back as rows of
// cell pictures. The window tests cover sheet counts, sheet shape, invalid grids and saving. The
// road test at the end reaches the window through this card number in the running program and
// checks the written PDF's page count and page size.
constexpr int kMergeSingleCard = 15;

struct GridCase {
    const char* name;
    const wchar_t* text;
    // The count ParseGridValue must return for text; 0 marks a refused text.
    int value;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class GridValue : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridValue, OnlyWholeNumbersFromOneToTwenty) {
    EXPECT_EQ(ParseGridValue(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, GridValue,
    ::testing::Values(GridCase{"One", L"1", 1}, GridCase{"Twenty", L"20", 20}, GridCase{"LeadingZero", L"03", 3},
                      GridCase{"Empty", L"", 0}, GridCase{"Zero", L"0", 0}, GridCase{"TwentyOne", L"21", 0},
                      GridCase{"Negative", L"-2", 0}, GridCase{"Letters", L"2a", 0}, GridCase{"Blank", L" 2", 0},
                      GridCase{"Long", L"0002", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergeSinglePageFileName, DatePaperOrientationAndGrid) {
    // The third argument selects the orientation word (2 gives "纵向" and 1 gives "横向" in these two
    // calls), and the last two numbers appear as "2X3" in that order.
    const std::wstring portrait = MergeSinglePageFileName(L"/tmp/report.pdf", L"A4", 2, 2, 3);
    EXPECT_EQ(portrait, MakeDatedName(L"report-A4-纵向-2X3.pdf"));
    const std::wstring landscape = MergeSinglePageFileName(L"/tmp/scan.pdf", L"A3", 1, 1, 2);
    EXPECT_EQ(landscape, MakeDatedName(L"scan-A3-横向-1X2.pdf"));
}

// What the preview shows: for each row box, the picture of each cell ("" for an empty cell).
std::vector<std::vector<std::wstring>> SheetCells(ui::Window& window) {
    // A missing sheet gives no rows. A row that is not a Box still adds an empty row, so the row
    // count matches the sheet's items.
    std::vector<std::vector<std::wstring>> rows;
    auto* sheet = dynamic_cast<ui::Box*>(window.FindControl(L"pdflist"));
    if (sheet == nullptr)
        return rows;
    for (size_t r = 0; r < sheet->GetItemCount(); ++r) {
        auto* row = dynamic_cast<ui::Box*>(sheet->GetItemAt(r));
        std::vector<std::wstring> cells;
        for (size_t c = 0; row != nullptr && c < row->GetItemCount(); ++c)
            cells.push_back(row->GetItemAt(c)->GetBkImage());
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::wstring> ComboTexts(ui::Window& window, const std::wstring& name) {
    // A missing or non-combo control gives an empty list rather than a failure.
    std::vector<std::wstring> texts;
    if (auto* combo = dynamic_cast<ui::Combo*>(window.FindControl(name)))
        for (size_t i = 0; i < combo->GetCount(); ++i)
            texts.push_back(combo->GetItemText(i));
    return texts;
}

// True when the cell shows the page picture `picture`.
bool Shows(const std::wstring& cell, const std::wstring& picture) {
    // An empty picture never matches, so a page without a picture cannot pass as shown. The value
    // is searched rather than compared because the cell's image value may carry more than the
    // path.
    return !picture.empty() && cell.find(picture) != std::wstring::npos;
}

class MergeSinglePageWndTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        ASSERT_TRUE(OpenWindow(window));
        // Events are processed so the controls exist and are laid out before they are looked up; a
        // failed ASSERT here ends the test before its body.
        driver->ProcessEvents();
        sheet = driver->Find<ui::Box>(window, L"pdflist");
        rowEdit = driver->Find<ui::RichEdit>(window, L"row_edit");
        colEdit = driver->Find<ui::RichEdit>(window, L"col_edit");
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(rowEdit, nullptr);
        ASSERT_NE(colEdit, nullptr);
    }
    void TearDown() override {
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }
    // Adds a numbered PDF and waits for its page pictures.
    void AddPdf(const std::string& name, int pages) {
        uitest::WriteNumberedPdf(File(name), pages);
        const size_t before = window.GetPages().size();
        window.AddFile(File(name));
        RunTasks();
        // The list must grow by exactly the new file's page count once RunTasks has run the
        // picture work.
        ASSERT_EQ(window.GetPages().size(), before + static_cast<size_t>(pages));
        driver->ProcessEvents();
    }
    // at() fails on an index past the listed pages instead of reading out of range.
    std::wstring Picture(size_t entry) { return window.GetPages().at(entry).imagePath; }

    // Opened in SetUp and closed in TearDown; the control pointers below stay valid only in
    // between.
    CMergeSinglePageWnd window;
    ui::Box* sheet = nullptr;
    ui::RichEdit* rowEdit = nullptr;
    ui::RichEdit* colEdit = nullptr;
};

TEST_F(MergeSinglePageWndTest, StartsWithAnEmptyA4SheetAndNoSheetToChoose) {
    EXPECT_EQ(ComboTexts(window, L"direction_combo"), (std::vector<std::wstring>{L"横向", L"纵向"}));
    const std::vector<std::wstring> papers = ComboTexts(window, L"print_size_combo");
    // Twenty paper sizes, with A0 first, A4 at index 4 selected at start, and "Business Card" last
    // at index 19, which is the one chosen later.
    ASSERT_EQ(papers.size(), 20u);
    EXPECT_EQ(papers.front(), L"A0");
    EXPECT_EQ(papers[4], L"A4");
    EXPECT_EQ(papers.back(), L"Business Card");
    EXPECT_EQ(driver->Find<ui::Combo>(window, L"print_size_combo")->GetCurSel(), 4u);
    EXPECT_EQ(driver->Find<ui::Combo>(window, L"direction_combo")->GetCurSel(), 1u);
    EXPECT_TRUE(ComboTexts(window, L"page_combo").empty());
    EXPECT_TRUE(sheet->IsVisible());
    EXPECT_TRUE(SheetCells(window).empty());
    // Even without pages the sheet keeps a paper shape, taller than wide for portrait A4.
    EXPECT_GT(sheet->GetRect().Height(), sheet->GetRect().Width()) << "portrait";

    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"请选择要合并的文件");
    EXPECT_TRUE(driver->FileDialogs().empty());
}

// The default grid is 2 x 2, so a sheet holds 4 pages and 5 pages need 2 sheets. Sheet 2 holds
// page index 4 in its first cell and leaves three cells empty.
TEST_F(MergeSinglePageWndTest, FivePagesTwoByTwoMakeTwoSheets) {
    AddPdf("five.pdf", 5);
    EXPECT_EQ(ComboTexts(window, L"page_combo"), (std::vector<std::wstring>{L"1/2", L"2/2"}));
    std::vector<std::vector<std::wstring>> cells = SheetCells(window);
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_EQ(cells[0].size(), 2u);
    EXPECT_TRUE(Shows(cells[0][0], Picture(0)));
    EXPECT_TRUE(Shows(cells[0][1], Picture(1)));
    EXPECT_TRUE(Shows(cells[1][0], Picture(2)));
    EXPECT_TRUE(Shows(cells[1][1], Picture(3)));

    ASSERT_TRUE(driver->ChooseComboItem(window, L"page_combo", 1));
    cells = SheetCells(window);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(Shows(cells[0][0], Picture(4)));
    EXPECT_EQ(cells[0][1], L"");
    EXPECT_EQ(cells[1][0], L"");
    EXPECT_EQ(cells[1][1], L"");

    // A second file raises the count and keeps sheet 2; a larger grid leaves one sheet.
    AddPdf("three.pdf", 3);
    EXPECT_EQ(ComboTexts(window, L"page_combo"), (std::vector<std::wstring>{L"1/2", L"2/2"}));
    colEdit->SetText(L"3");
    EXPECT_EQ(ComboTexts(window, L"page_combo"), (std::vector<std::wstring>{L"1/2", L"2/2"}));
    EXPECT_EQ(driver->Find<ui::Combo>(window, L"page_combo")->GetCurSel(), 1u);
    cells = SheetCells(window);
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_EQ(cells[0].size(), 3u);
    EXPECT_TRUE(Shows(cells[0][0], Picture(6)));
    EXPECT_TRUE(Shows(cells[0][1], Picture(7)));
    rowEdit->SetText(L"4");
    EXPECT_EQ(ComboTexts(window, L"page_combo"), (std::vector<std::wstring>{L"1/1"}));
    EXPECT_EQ(driver->Find<ui::Combo>(window, L"page_combo")->GetCurSel(), 0u);
    EXPECT_TRUE(Shows(SheetCells(window)[0][0], Picture(0)));
}

TEST_F(MergeSinglePageWndTest, OrientationAndPaperShapeTheSheet) {
    AddPdf("two.pdf", 2);
    const ui::UiRect portrait = sheet->GetRect();
    ASSERT_GT(portrait.Height(), portrait.Width());
    // Portrait A4 is 297 by 210 mm, a ratio near 1.414; 0.02 allows for whole-pixel rounding.
    EXPECT_NEAR(static_cast<double>(portrait.Height()) / portrait.Width(), 297.0 / 210, 0.02);
    ASSERT_TRUE(driver->ChooseComboItem(window, L"direction_combo", 0));
    driver->ProcessEvents();
    const ui::UiRect landscape = sheet->GetRect();
    EXPECT_GT(landscape.Width(), landscape.Height());
    EXPECT_NEAR(static_cast<double>(landscape.Width()) / landscape.Height(), 297.0 / 210, 0.02);
    // After the switch to landscape the 2 x 2 grid still gives 2 rows of cells.
    EXPECT_EQ(SheetCells(window).size(), 2u) << "the cells are rebuilt for the new shape";

    // A business card at 96 dots per inch fits as it is (85 x 55 mm: 321 x 207), and being
    // stored wider than high it is wide in portrait.
    ASSERT_TRUE(driver->ChooseComboItem(window, L"print_size_combo", 19));
    driver->ProcessEvents();
    // (One pixel more where the free room is odd: the margins are halves of it.)
    EXPECT_NEAR(sheet->GetRect().Width(), 207, 1);
    EXPECT_NEAR(sheet->GetRect().Height(), 321, 1);
    ASSERT_TRUE(driver->ChooseComboItem(window, L"direction_combo", 1));
    driver->ProcessEvents();
    EXPECT_NEAR(sheet->GetRect().Width(), 321, 1);
    EXPECT_NEAR(sheet->GetRect().Height(), 207, 1);
}

TEST_F(MergeSinglePageWndTest, InvalidGridShowsNothingAndSavingIsRefused) {
    AddPdf("five.pdf", 5);
    // SetText bypasses the typing filter, so an empty row count can be set and makes the grid
    // invalid.
    rowEdit->SetText(L"");
    EXPECT_FALSE(sheet->IsVisible());
    EXPECT_TRUE(SheetCells(window).empty());
    // Typing goes through the input filter; "0" is digits and gets in, yet it is outside 1..20, so
    // the sheet stays hidden.
    ASSERT_TRUE(driver->Type(window, L"row_edit", L"0"));
    EXPECT_EQ(rowEdit->GetText(), L"0");
    EXPECT_FALSE(sheet->IsVisible());
    ASSERT_TRUE(driver->ChooseComboItem(window, L"page_combo", 1));  // no crash without a grid
    EXPECT_TRUE(SheetCells(window).empty());

    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"行数和列数请输入1到20之间的数字");
    EXPECT_TRUE(driver->FileDialogs().empty());

    // Letters never get in; a valid value brings the sheet back.
    ASSERT_TRUE(driver->Type(window, L"col_edit", L"x"));
    // The letter is rejected on input, so the column count keeps its earlier "2".
    EXPECT_EQ(colEdit->GetText(), L"2");
    rowEdit->SetText(L"1");
    EXPECT_TRUE(sheet->IsVisible());
    // One row of 2 columns holds 2 pages per sheet, so 5 pages need 3 sheets.
    EXPECT_EQ(ComboTexts(window, L"page_combo").size(), 3u);
}

TEST_F(MergeSinglePageWndTest, SavingWritesTheSheetsAndOpensTheFileManager) {
    // Five pages on the default 2 x 2 grid make 2 sheets, which is the page count the output must
    // have.
    AddPdf("report.pdf", 5);
    const std::wstring output = File("sheets.pdf");
    driver->AnswerNextFileDialog({output});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));

    ASSERT_EQ(driver->FileDialogs().size(), 1u);
    EXPECT_EQ(driver->FileDialogs()[0].title, L"保存PDF");
    // The offered name is built from the source's base name, the selected paper and orientation,
    // and the grid, with the date added by MakeDatedName.
    EXPECT_EQ(driver->FileDialogs()[0].defaultName, MakeDatedName(L"report-A4-纵向-2X2.pdf"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功");
    EXPECT_EQ(boxes[0].text, L"编辑PDF完成,保存的文件为：" + output);
    ASSERT_EQ(driver->ShellRequests().size(), 1u);
    EXPECT_EQ(driver->ShellRequests()[0].target, output);
    EXPECT_EQ(uitest::CountPages(output), 2);
}

TEST_F(MergeSinglePageWndTest, CancellingTheSaveDialogWritesNothing) {
    AddPdf("report.pdf", 2);
    // An empty answer stands for a cancelled dialog: one box, no shell request.
    driver->AnswerNextFileDialog({});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"请选择要保存的PDF文件");
    EXPECT_TRUE(driver->ShellRequests().empty());
}

TEST_F(MergeSinglePageWndTest, AFileThatBreaksBeforeTheSaveIsReported) {
    AddPdf("report.pdf", 2);
    // The source is overwritten after its pictures were taken, so the save must read it again and
    // fail, leaving no output behind.
    uitest::WriteBytes(File("report.pdf"), "no longer a PDF");
    driver->AnswerNextFileDialog({File("sheets.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"编辑PDF失败");
    EXPECT_FALSE(std::filesystem::exists(WideToUtf8(File("sheets.pdf"))));
}

TEST_F(MergeSinglePageWndTest, AFileWithoutPicturesIsToldNotSkippedSilently) {
    AddPdf("report.pdf", 2);
    RecordBoxes();
    // Feeds the window a picture-load result for report.pdf carrying an error text and no
    // pictures. The box puts the file's base name before that text, and the two pages already
    // listed stay.
    window.OnPageImagesLoaded(-1, 0, File("report.pdf"), L"保存pdf图片失败", {});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"report.pdf：保存pdf图片失败");
    EXPECT_EQ(window.GetPages().size(), 2u);
}

// ---- through the card

class MergeSinglePageRoadTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Each road test starts with a signed-in user.
        StartSignedIn("oPz-nup-0001", "合并用户", false);
    }
};

TEST_F(MergeSinglePageRoadTest, FivePagesOnTwoSheetsThroughTheCard) {
    const std::filesystem::path input = temp.Path() / "invoices.pdf";
    const std::filesystem::path output = temp.Path() / "sheets.pdf";
    uitest::WriteNumberedPdf(input.wstring(), 5);
    const int exitCode = RunProgram([&](ProgramRun& run) {
        // Card 15 is kMergeSingleCard; ToolWindow then gives the window the card opened.
        ASSERT_TRUE(run.ClickCard(kMergeSingleCard));
        auto* window = dynamic_cast<CMergeSinglePageWnd*>(run.ToolWindow(kMergeSingleCard));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetText(), L"合并一页");
        EXPECT_EQ(window->GetToolName(), L"mergeSingle");

        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {input.wstring()}));
        run.Settle();
        ASSERT_EQ(window->GetPages().size(), 5u);
        EXPECT_EQ(ComboTexts(*window, L"page_combo"), (std::vector<std::wstring>{L"1/2", L"2/2"}));
        ASSERT_TRUE(run.driver.ChooseComboItem(*window, L"page_combo", 1));
        std::vector<std::vector<std::wstring>> cells = SheetCells(*window);
        ASSERT_EQ(cells.size(), 2u);
        int filled = 0;
        for (const auto& row : cells)
            for (const std::wstring& cell : row)
                filled += cell.empty() ? 0 : 1;
        // Five pages on 2 x 2 sheets leave one filled cell on sheet 2.
        EXPECT_EQ(filled, 1);

        ui::Control* sheet = window->FindControl(L"pdflist");
        EXPECT_GT(sheet->GetRect().Height(), sheet->GetRect().Width());
        ASSERT_TRUE(run.driver.ChooseComboItem(*window, L"direction_combo", 0));
        run.Settle();
        EXPECT_GT(sheet->GetRect().Width(), sheet->GetRect().Height());

        auto* rows = dynamic_cast<ui::RichEdit*>(window->FindControl(L"row_edit"));
        // SetText empties the edit without the filter; Type then puts in "0", which makes the grid
        // invalid.
        rows->SetText(L"");
        ASSERT_TRUE(run.driver.Type(*window, L"row_edit", L"0"));
        std::vector<std::wstring> results;
        auto record = [&](ui::Window& box) {
            results.push_back(TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText"));
            run.driver.Click(box, L"confirm_btn");
        };
        // Each box is answered with confirm so the run can go on. A handler is registered before
        // each save because it is used for one box only.
        run.driver.OnNextModal(record);
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        // The invalid grid stops the save before any file dialog.
        EXPECT_TRUE(run.driver.FileDialogs().empty());

        rows->SetText(L"2");
        run.driver.AnswerNextFileDialog({output.wstring()});
        run.driver.OnNextModal(record);
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        // Two boxes in order: the grid error from the first save, then success from the second
        // save with 2 rows.
        EXPECT_EQ(results, (std::vector<std::wstring>{L"错误提示|行数和列数请输入1到20之间的数字",
                                                      L"成功|编辑PDF完成,保存的文件为：" + output.wstring()}));
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });
    // The program's loop must end with exit code 0 after the run.
    EXPECT_EQ(exitCode, 0);
    // Landscape A4 sheets of 2 x 2.
    ASSERT_EQ(uitest::CountPages(output.wstring()), 2);
    const mu::Document sheets = mu::OpenDocument(output.wstring());
    const fz_rect bounds = mu::BoundPage(mu::LoadPage(sheets, 0));
    // 842 by 595 points is A4 at 72 points per inch, wider than high, so the landscape choice
    // reached the written sheets.
    EXPECT_EQ(bounds.x1 - bounds.x0, 842);
    EXPECT_EQ(bounds.y1 - bounds.y0, 595);
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/mergeSingle/0", "open/mergeSingle/1"}));
}

}  // namespace
