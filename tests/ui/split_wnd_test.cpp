// The split window: the description of a rule, the checks before saving, and the documents it
// writes (their pages told apart by size and by colour), plus the splitting itself.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "kit/control/rich_edit.h"
#include "tests/ui/service_stand_in.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "pdf/ops/split_file.h"
#include "tests/fixtures/raw_pdf.h"
#include "ui/split_wnd.h"

namespace {

// This is the description expected for the rule 1,3,6-8 over ten pages. Traced from it: 1 closes
// the first group and 3 the second, 6-8 closes one after each of 6, 7 and 8, and 9-10 is what is
// left.
const wchar_t kSixDocuments[] =
    L"文档 #1：第 1 页\n"
    L"文档 #2：第 2 页 和 第 3 页\n"
    L"文档 #3：第 4 页 和 第 5 页 和 第 6 页\n"
    L"文档 #4：第 7 页\n"
    L"文档 #5：第 8 页\n"
    L"文档 #6：第 9 页 和 第 10 页\n";

// Sorting makes comparisons independent of directory order. directory_iterator throws when the
// folder does not exist, so callers create it first.
std::vector<std::string> FolderNames(const std::wstring& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WideToUtf8(folder)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// ---- splitting

class PdfSplitFileTest : public ToolWindowTest {};

// Each output takes the source's stem plus its group's number, counted from 1 in group order.
// SourcePages reads back which numbered source pages a document holds, so both membership and
// order are checked.
TEST_F(PdfSplitFileTest, WritesOneDocumentPerGroupWithItsPagesInOrder) {
    uitest::WriteNumberedPdf(File("report.pdf"), 10);
    std::filesystem::create_directories(temp.Path("out"));
    std::vector<std::wstring> written;
    ASSERT_TRUE(PdfSplitFile(File("report.pdf"), ParseSplitRule(10, L"1,3,6-8"), File("out"), written));
    const std::vector<std::vector<int>> expected = {{1}, {2, 3}, {4, 5, 6}, {7}, {8}, {9, 10}};
    ASSERT_EQ(written.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(written[k], File("out/report_" + std::to_string(k + 1) + ".pdf"));
        EXPECT_EQ(uitest::SourcePages(written[k]), expected[k]) << "document " << k + 1;
    }
    EXPECT_EQ(FolderNames(File("out")).size(), 6u) << "no temporary file is left";
}

TEST_F(PdfSplitFileTest, PagesOutsideTheDocumentAreSkipped) {
    uitest::WriteNumberedPdf(File("seven.pdf"), 7);
    std::vector<std::wstring> written;
    // Group 6-9 is cut to the pages present (6, 7), and 15-20 has no page here, so it writes
    // nothing. The expected name seven_8 means numbers 2 to 7 fell to the out-of-range group and
    // were not reused by the last one.
    ASSERT_TRUE(PdfSplitFile(File("seven.pdf"), {{6, 9, false}, {15, 20, true}, {2, 2, false}}, temp.Wide(), written));
    ASSERT_EQ(written.size(), 2u) << "a group without a page of the document writes nothing";
    EXPECT_EQ(uitest::SourcePages(written[0]), (std::vector<int>{6, 7}));
    EXPECT_EQ(written[1], File("seven_8.pdf")) << "documents keep their number";
    EXPECT_EQ(uitest::SourcePages(written[1]), (std::vector<int>{2}));
}

// A clash appends (1) to the stem instead of overwriting. Only the clashing name changes, so
// report_2 keeps its plain name.
TEST_F(PdfSplitFileTest, ExistingFilesAreNeverOverwritten) {
    uitest::WriteNumberedPdf(File("report.pdf"), 3);
    uitest::WriteBytes(File("report_1.pdf"), "keep me");
    std::vector<std::wstring> written;
    ASSERT_TRUE(PdfSplitFile(File("report.pdf"), {{1, 1, false}, {2, 3, false}}, temp.Wide(), written));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], File("report_1(1).pdf"));
    EXPECT_EQ(written[1], File("report_2.pdf"));
    EXPECT_EQ(TempFolder::Read(temp.Path("report_1.pdf")), "keep me");
}

// One row of the refusal table; name also becomes the test's suffix.
struct UnusableInputCase {
    const char* name;
    const char* file;  // one of the files the test writes, or one that does not exist
};

// gtest calls this overload to show a failing row by its name.
void PrintTo(const UnusableInputCase& c, std::ostream* os) { *os << c.name; }

class PdfSplitFileRefused : public PdfSplitFileTest, public ::testing::WithParamInterface<UnusableInputCase> {};

// All four inputs are written for every row, and only the one named by the row is split. written
// starts non-empty to prove a failure clears it rather than keeping old entries.
TEST_P(PdfSplitFileRefused, FailsWithoutWriting) {
    uitest::WriteBytes(File("broken.pdf"), "%PDF-1.4 broken");
    uitest::WritePng(File("picture.png"), 10, 10);
    uitest::WriteBytes(File("no-pages.pdf"), rawpdf::RawPdf().Bytes());  // /Kids [] /Count 0
    std::filesystem::create_directories(temp.Path("out"));
    std::vector<std::wstring> written = {L"left from before"};
    // The rule is parsed for ten pages whatever the file holds, so any refusal has to come from
    // the input itself.
    EXPECT_FALSE(PdfSplitFile(File(GetParam().file), ParseSplitRule(10, L"1,3,6-8"), File("out"), written));
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(FolderNames(File("out")).empty());
}

// The lambda turns each row's name into the test's suffix, such as
// Inputs/PdfSplitFileRefused.FailsWithoutWriting/Missing.
INSTANTIATE_TEST_SUITE_P(Inputs, PdfSplitFileRefused,
                         ::testing::Values(UnusableInputCase{"NotAPdf", "broken.pdf"},
                                           UnusableInputCase{"Picture", "picture.png"},
                                           UnusableInputCase{"Missing", "missing.pdf"},
                                           UnusableInputCase{"NoPages", "no-pages.pdf"}),
                         [](const ::testing::TestParamInfo<UnusableInputCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PdfSplitFileTest, FolderThatCannotBeWrittenFails) {
    uitest::WriteNumberedPdf(File("report.pdf"), 2);
    std::vector<std::wstring> written;
    // A nested output folder that does not exist is not created on the way. The call fails and
    // leaves written empty.
    EXPECT_FALSE(PdfSplitFile(File("report.pdf"), {{1, 2, true}}, File("no/such/folder"), written));
    EXPECT_TRUE(written.empty());
}

// Lets files grow only to `bytes` while it lives; writing past that fails with EFBIG instead of
// ending the process.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past RLIMIT_FSIZE fails with EFBIG instead of ending
    // the test process. Copying the old limit keeps its hard limit, and only the soft limit is
    // lowered. The old limit and handler are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the default handler returns, so no write can hit the small limit
    // while SIGXFSZ would end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// The first split, into sizes, only measures the three outputs. The second, into out, runs under a
// per-file limit that lets the two small documents through but not the third. The test expects the
// two written first to be removed as well.
TEST_F(PdfSplitFileTest, ADocumentThatCannotBeWrittenLeavesNoDocument) {
    uitest::WriteNumberedPdf(File("report.pdf"), 10);
    const SplitGroups groups = ParseSplitRule(10, L"1,2");  // {1} {2} {3..10}: the third is largest
    std::filesystem::create_directories(temp.Path("sizes"));
    std::vector<std::wstring> written;
    ASSERT_TRUE(PdfSplitFile(File("report.pdf"), groups, File("sizes"), written));
    ASSERT_EQ(written.size(), 3u);
    const auto sizeOf = [](const std::wstring& path) { return std::filesystem::file_size(WideToUtf8(path)); };
    const uintmax_t small = std::max(sizeOf(written[0]), sizeOf(written[1]));
    ASSERT_LT(small, sizeOf(written[2]));

    std::filesystem::create_directories(temp.Path("out"));
    {
        // RLIMIT_FSIZE caps each file, not the folder's total. For example, small files of 900
        // bytes and a third of 4000 give a limit of 2450: both small ones fit and the third does
        // not.
        FileSizeLimit limit((small + sizeOf(written[2])) / 2);  // room for the first two only
        // written still holds the three paths from the first call, and the failure must clear
        // them.
        EXPECT_FALSE(PdfSplitFile(File("report.pdf"), groups, File("out"), written));
    }
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(FolderNames(File("out")).empty()) << "neither the first two nor a temporary file stays";
}

// Rule 1-10 on ten pages gives ten documents, so the first nine can be placed before the tenth's
// name is refused. The empty folder afterwards shows those nine are taken away again.
TEST_F(PdfSplitFileTest, ADocumentThatCannotBeMovedIntoPlaceTakesTheOthersAlong) {
    // "<stem>_1.pdf" to "<stem>_9.pdf" fill a file name's 255 bytes; "<stem>_10.pdf" is too long.
    const std::string stem(249, 's');
    uitest::WriteNumberedPdf(File(stem + ".pdf"), 10);
    std::filesystem::create_directories(temp.Path("out"));
    std::vector<std::wstring> written;
    EXPECT_FALSE(PdfSplitFile(File(stem + ".pdf"), ParseSplitRule(10, L"1-10"), File("out"), written));
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(FolderNames(File("out")).empty());
}

// ---- the window

class SplitWndTest : public ToolWindowTest {
protected:
    // Each window test opens its own CSplitWnd and finds the two rich edits by control name. A
    // missing control stops the test here instead of crashing later on a null pointer.
    void SetUp() override {
        ToolWindowTest::SetUp();
        ASSERT_TRUE(OpenWindow(window));
        pageEdit = driver->Find<ui::RichEdit>(window, L"page_edit");
        descEdit = driver->Find<ui::RichEdit>(window, L"desc_edit");
        ASSERT_NE(pageEdit, nullptr);
        ASSERT_NE(descEdit, nullptr);
    }
    void TearDown() override {
        // Teardown reverses SetUp's order: the window closes before the base fixture tears down.
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }
    // Later tests rely on files holding exactly this one ten-page file.
    void AddTenPages() {
        uitest::WriteNumberedPdf(File("report.pdf"), 10);
        window.AddFile(File("report.pdf"));
        ASSERT_EQ(window.files.size(), 1u);
    }
    // Saves into `folder`, answering the folder picker; the boxes are recorded.
    void SaveInto(const std::wstring& folder, size_t expectedBoxes = 1) {
        // The answer is queued before the click because the folder picker opens inside the save
        // handler. For the same reason, recording starts before the click so the box the save
        // shows lands in boxes.
        driver->AnswerNextFileDialog({folder});
        RecordBoxes(expectedBoxes);
        ASSERT_TRUE(driver->Click(window, L"save_btn"));
    }

    CSplitWnd window;
    ui::RichEdit* pageEdit = nullptr;
    ui::RichEdit* descEdit = nullptr;
};

TEST_F(SplitWndTest, StartsWithTheExample) {
    // With no file yet, the example is shown: its heading lines end in \r\n, while the example's
    // lines end in \n.
    EXPECT_EQ(descEdit->GetText(),
              std::wstring(L"选择PDF页面分割的规则\r\n如选择【1,3,6-8】将把一个【10】页的文件分割成6个独立的PDF：\r\n") +
                  kSixDocuments);
}

TEST_F(SplitWndTest, TypingARuleUpdatesTheDescriptionAtEachStep) {
    AddTenPages();
    struct Step {
        const wchar_t* typed;
        const wchar_t* description;
    };
    const std::wstring onePlusRest =
        L"文档 #1：第 1 页\n文档 #2：第 2 页 和 第 3 页 和 第 4 页 和 第 5 页 和 第 6 页 和 第 7 页 和 第 8 页 和 第 9 页 和 第 10 页\n";
    const std::wstring threeDocuments =
        L"文档 #1：第 1 页\n文档 #2：第 2 页 和 第 3 页\n文档 #3：第 4 页 和 第 5 页 和 第 6 页 和 第 7 页 和 第 8 页 和 第 9 页 和 第 10 页\n";
    // Each step appends to what the edit already holds. The rule 1 gives {1} and {2..10}, and a
    // trailing comma keeps that description. Adding 3 gives {1}, {2,3} and {4..10}, and the final
    // 8 completes 6-8 into three more cuts.
    const Step steps[] = {
        {L"1", onePlusRest.c_str()},
        {L",", onePlusRest.c_str()},
        {L"3", threeDocuments.c_str()},
        {L",6-", threeDocuments.c_str()},  // an open range never fails
        {L"8", kSixDocuments},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(driver->Type(window, L"page_edit", step.typed));
        // The message shows the whole rule typed so far, not just the step.
        EXPECT_EQ(descEdit->GetText(), step.description) << "after typing " << WideToUtf8(pageEdit->GetText());
    }
}

// A few hundred bytes whose page tree claims two billion pages: the window counts the three
// pages it has, describes the rule over them and splits them.
TEST_F(SplitWndTest, APageTreeThatClaimsBillionsOfPagesIsSplitByItsRealPages) {
    // PZ_SOURCE_DIR is pasted onto the literal, so the fixture comes from the source tree and is
    // copied to where the window works.
    std::filesystem::copy_file(PZ_SOURCE_DIR "/tests/data/lying_page_tree.pdf", temp.Path("lying.pdf"));
    window.AddFile(File("lying.pdf"));
    ASSERT_EQ(window.files.size(), 1u);
    // Three is the number of pages actually present, not the tree's claim. Under 1-2000000000 each
    // of those three pages then closes its own group.
    EXPECT_EQ(window.files.front().pageCount, 3);
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"1-2000000000"));
    EXPECT_EQ(descEdit->GetText(), L"文档 #1：第 1 页\n文档 #2：第 2 页\n文档 #3：第 3 页\n");

    std::filesystem::create_directories(temp.Path("out"));
    SaveInto(File("out"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功");
    EXPECT_EQ(FolderNames(File("out")), (std::vector<std::string>{"lying_1.pdf", "lying_2.pdf", "lying_3.pdf"}));
}

TEST_F(SplitWndTest, ALetterEmptiesTheDescriptionAndSavingAnswersThatTheRuleFails) {
    AddTenPages();
    // The letter makes the rule unparseable, so the description is emptied rather than left stale.
    // Saving then stops at the rule check before any folder picker opens.
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"1,a"));
    EXPECT_EQ(descEdit->GetText(), L"");
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"拆分PDF文件的规则解析失败");
    EXPECT_TRUE(driver->FileDialogs().empty());
}

TEST_F(SplitWndTest, RuleTypedBeforeTheFileIsDescribedOnThePreviewButton) {
    // Typing with no file leaves the example. Once the file is added, page_btn applies the typed 2
    // over ten pages, giving {1,2} and {3..10}.
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"2"));
    EXPECT_NE(descEdit->GetText().find(L"选择PDF页面分割的规则"), std::wstring::npos) << "no file yet: unchanged";
    AddTenPages();
    ASSERT_TRUE(driver->Click(window, L"page_btn"));
    EXPECT_EQ(descEdit->GetText(), L"文档 #1：第 1 页 和 第 2 页\n文档 #2：第 3 页 和 第 4 页 和 第 5 页 和 第 6 页 和 第 7 页 和 第 8 页 和 第 9 页 和 第 10 页\n");
}

TEST_F(SplitWndTest, TheDescriptionFollowsANewlyAddedFileAndItsRemoval) {
    AddTenPages();
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"6-8"));
    EXPECT_EQ(descEdit->GetText(),
              L"文档 #1：第 1 页 和 第 2 页 和 第 3 页 和 第 4 页 和 第 5 页 和 第 6 页\n文档 #2：第 7 页\n"
              L"文档 #3：第 8 页\n文档 #4：第 9 页 和 第 10 页\n");
    uitest::WriteNumberedPdf(File("seven.pdf"), 7);
    // Dropping a second file replaces the first, so files keeps one entry. The 6-8 rule is then
    // described over seven pages: {1..6} and {7}, with 8 past the end.
    ASSERT_TRUE(DropOn(window, L"file_box", {File("seven.pdf")}));
    ASSERT_EQ(window.files.size(), 1u);
    EXPECT_EQ(window.files[0].pageCount, 7);
    EXPECT_EQ(descEdit->GetText(),
              L"文档 #1：第 1 页 和 第 2 页 和 第 3 页 和 第 4 页 和 第 5 页 和 第 6 页\n文档 #2：第 7 页\n")
        << "describes the new file, not the one it replaced";
    ASSERT_TRUE(driver->Click(window, L"removeFile_btn"));
    EXPECT_NE(descEdit->GetText().find(L"选择PDF页面分割的规则"), std::wstring::npos) << "no file: the example again";
}

// The preview's position runs from 0 to GetScrollRange(). Wheel, keys and bar are each expected to
// stop exactly at the range, never beyond it.
TEST_F(SplitWndTest, ALongPreviewScrollsToItsLastLineByWheelBarAndKeys) {
    uitest::WriteNumberedPdf(File("long.pdf"), 200);
    window.AddFile(File("long.pdf"));
    // Every page but the last starts a document: 200 lines.
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"1-199"));
    ASSERT_NE(descEdit->GetText().find(L"文档 #200：第 200 页\n"), std::wstring::npos);
    ui::UiPoint centre;
    ASSERT_TRUE(driver->CentreOf(window, L"desc_edit", centre));
    const int range = descEdit->GetScrollRange();
    ASSERT_GT(range, 150 * 14) << "200 lines are far taller than the preview";
    EXPECT_EQ(descEdit->GetScrollPos(), 0);

    // The wheel, a notch at a time, reaches the last line and stops there.
    for (int notch = 0; notch < 500 && descEdit->GetScrollPos() < range; ++notch)
        ASSERT_TRUE(driver->Wheel(window, centre, -120));
    // The loop ends by itself once the range is reached. This check shows it got there within 500
    // notches and did not overshoot.
    EXPECT_EQ(descEdit->GetScrollPos(), range);
    ASSERT_TRUE(driver->Wheel(window, centre, -120));
    EXPECT_EQ(descEdit->GetScrollPos(), range);
    ASSERT_TRUE(driver->Wheel(window, centre, 120));
    EXPECT_LT(descEdit->GetScrollPos(), range);

    // Keys, once a click gave the preview the focus.
    ASSERT_TRUE(driver->Click(window, L"desc_edit"));
    // Keys go to the focused control, so the click must have moved focus to the preview before any
    // key is pressed.
    ASSERT_EQ(window.GetFocusControl(), descEdit);
    ASSERT_TRUE(driver->PressKey(window, ui::Key::Home));
    EXPECT_EQ(descEdit->GetScrollPos(), 0);
    ASSERT_TRUE(driver->PressKey(window, ui::Key::Down));
    // One Down press gives a line's height in scroll units. PageDown is then expected to move more
    // than five lines, and Up from the end exactly one.
    const int line = descEdit->GetScrollPos();
    EXPECT_GT(line, 0);
    ASSERT_TRUE(driver->PressKey(window, ui::Key::PageDown));
    EXPECT_GT(descEdit->GetScrollPos(), line * 5) << "a page is many lines";
    for (int page = 0; page < 100 && descEdit->GetScrollPos() < range; ++page)
        ASSERT_TRUE(driver->PressKey(window, ui::Key::PageDown));
    EXPECT_EQ(descEdit->GetScrollPos(), range);
    ASSERT_TRUE(driver->PressKey(window, ui::Key::Home));
    ASSERT_TRUE(driver->PressKey(window, ui::Key::End));
    EXPECT_EQ(descEdit->GetScrollPos(), range);
    ASSERT_TRUE(driver->PressKey(window, ui::Key::Up));
    EXPECT_EQ(descEdit->GetScrollPos(), range - line);

    // The bar: its thumb dragged to the bottom edge shows the end, from the top.
    ASSERT_TRUE(driver->PressKey(window, ui::Key::Home));
    const ui::UiRect rect = descEdit->GetRect();
    // The press starts near the top right corner, over the bar's thumb at position 0, and ends 40
    // below the control's bottom edge. The position is expected to settle at the range, not past
    // it.
    ASSERT_TRUE(driver->Drag(window, {rect.right - 5, rect.top + 4}, {rect.right - 5, rect.bottom + 40}));
    EXPECT_EQ(descEdit->GetScrollPos(), range);

    // A new description starts at its top again.
    uitest::WriteNumberedPdf(File("shorter.pdf"), 150);
    // Adding a file rewrites the description, and the position is expected to return to the top.
    window.AddFile(File("shorter.pdf"));
    EXPECT_EQ(descEdit->GetScrollPos(), 0);
}

namespace {

// One save check: whether a file is added, the rule placed in the edit, and the error text
// expected.
struct CheckCase {
    const char* name;
    bool withFile;
    const wchar_t* rule;
    const wchar_t* text;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class SplitCheckTest : public SplitWndTest, public ::testing::WithParamInterface<CheckCase> {};

}  // namespace

// The rows cover the checks in turn: no file even though a rule is set, then an empty rule, then
// one that does not parse. Each must end in one error box and no folder picker.
TEST_P(SplitCheckTest, RefusesToSaveWithoutItsInputs) {
    const CheckCase& c = GetParam();
    if (c.withFile)
        AddTenPages();
    pageEdit->SetText(c.rule);
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_TRUE(driver->FileDialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SplitCheckTest,
    ::testing::Values(CheckCase{"NoFile", false, L"1,3", L"请选择要拆分的PDF文件"},
                      CheckCase{"NoRule", true, L"", L"请输入拆分PDF文件的规则"},
                      CheckCase{"RuleThatDoesNotParse", true, L"x", L"拆分PDF文件的规则解析失败"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(SplitWndTest, SavingWritesSixDocumentsReportsAndOpensTheFolder) {
    // The service object keeps the program pointed at the local service until the end of this
    // test. SetToolName supplies the type the operation log later carries.
    ServiceStandIn service(temp.Path());
    ASSERT_TRUE(service.Started());
    window.SetToolName(L"split");
    AddTenPages();
    ASSERT_TRUE(driver->Type(window, L"page_edit", L"1,3,6-8"));
    EXPECT_EQ(descEdit->GetText(), kSixDocuments);
    std::filesystem::create_directories(temp.Path("out"));
    SaveInto(File("out"));

    ASSERT_EQ(driver->FileDialogs().size(), 1u);
    const ui::FileDialogRequest& picker = driver->FileDialogs()[0];
    EXPECT_EQ(picker.kind, ui::FileDialogKind::PickFolder);
    EXPECT_EQ(picker.title, L"选择要保存拆分文件的目录");
    // The picker is expected to start in the temporary folder that holds report.pdf.
    EXPECT_EQ(picker.startFolder, temp.Wide());

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功");
    EXPECT_EQ(boxes[0].text, L"拆分PDF完成,保存的文件夹为：" + File("out"));
    ASSERT_EQ(driver->ShellRequests().size(), 1u);
    EXPECT_EQ(driver->ShellRequests()[0].kind, ui::ShellRequest::Kind::FileManager);
    EXPECT_EQ(driver->ShellRequests()[0].target, File("out"));

    EXPECT_EQ(FolderNames(File("out")), (std::vector<std::string>{"report_1.pdf", "report_2.pdf", "report_3.pdf",
                                                                   "report_4.pdf", "report_5.pdf", "report_6.pdf"}));
    const std::vector<std::vector<int>> expected = {{1}, {2, 3}, {4, 5, 6}, {7}, {8}, {9, 10}};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(uitest::SourcePages(File("out/report_" + std::to_string(k + 1) + ".pdf")), expected[k]);

    RunTasks();  // the report goes out on MiscThread
    const std::vector<ReceivedOperationLog> logs = service.OperationLogs();
    // One save sends one log. fileCount is 1, not 6, although six documents were written.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].action, "open");
    EXPECT_EQ(logs[0].type, "split");
    EXPECT_EQ(logs[0].fileCount, 1);
}

// The second save's six names clash with the first's, so each gains (1). report_3(1) holding 4, 5
// and 6 shows the groups are unchanged.
TEST_F(SplitWndTest, ASecondSaveIntoTheSameFolderMakesNewNames) {
    AddTenPages();
    pageEdit->SetText(L"1,3,6-8");
    SaveInto(temp.Wide());
    SaveInto(temp.Wide());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, L"成功");
    for (int k = 1; k <= 6; ++k) {
        const std::wstring again = File("report_" + std::to_string(k) + "(1).pdf");
        EXPECT_TRUE(std::filesystem::exists(WideToUtf8(again))) << WideToUtf8(again);
    }
    EXPECT_EQ(uitest::SourcePages(File("report_3(1).pdf")), (std::vector<int>{4, 5, 6}));
}

// Rule 6-8 on seven pages: the cut after 6 gives {1..6}, the cut after 7 gives {7}, and 8 lies
// past the end. So only two files appear.
TEST_F(SplitWndTest, RulePastTheLastPageWritesWhatTheFileHas) {
    uitest::WriteNumberedPdf(File("seven.pdf"), 7);
    window.AddFile(File("seven.pdf"));
    pageEdit->SetText(L"6-8");
    std::filesystem::create_directories(temp.Path("out"));
    SaveInto(File("out"));
    EXPECT_EQ(FolderNames(File("out")), (std::vector<std::string>{"seven_1.pdf", "seven_2.pdf"}));
    EXPECT_EQ(uitest::SourcePages(File("out/seven_1.pdf")), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(uitest::SourcePages(File("out/seven_2.pdf")), (std::vector<int>{7}));
}

// An empty answer cancels the picker. RunTasks lets any queued report go out, so an empty log list
// shows none was sent.
TEST_F(SplitWndTest, CancellingTheFolderPickerWritesAndReportsNothing) {
    ServiceStandIn service(temp.Path());
    ASSERT_TRUE(service.Started());
    AddTenPages();
    pageEdit->SetText(L"1,3");
    driver->AnswerNextFileDialog({});
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    RunTasks();
    EXPECT_TRUE(boxes.empty()) << Describe(boxes);
    EXPECT_TRUE(driver->ShellRequests().empty());
    for (const std::string& name : FolderNames(temp.Wide()))
        EXPECT_EQ(name.find("report_"), std::string::npos) << name;
    EXPECT_TRUE(service.OperationLogs().empty());
}

// The file was read as a PDF when added and is overwritten before saving, so the failure only
// shows at split time. The result is an error box, no folder opened and nothing left in out.
TEST_F(SplitWndTest, AFileThatBreaksBeforeTheSaveIsReported) {
    AddTenPages();
    pageEdit->SetText(L"1,3");
    uitest::WriteBytes(File("report.pdf"), "no longer a PDF");
    std::filesystem::create_directories(temp.Path("out"));
    SaveInto(File("out"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"拆分PDF失败");
    EXPECT_TRUE(driver->ShellRequests().empty());
    EXPECT_TRUE(FolderNames(File("out")).empty());
}
