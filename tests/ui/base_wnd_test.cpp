// The tool-window base: file intake by drop and dialog, the upload hint, the single-file
// information, clearing, and the file list's rows with their editing and sorting.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/combo.h"
#include "kit/control/label.h"
#include "kit/control/list_box.h"
#include "kit/control/progress.h"
#include "kit/control/rich_edit.h"
#include "kit/host/window_service.h"
#include "kit/markup/window_builder.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/split_wnd.h"

namespace {

using Names = std::vector<std::wstring>;

// A list tool's controls, as the several-file tools lay them out.
const char kListToolLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="760,560">
  <VBox>
    <Button name="cancel_btn" width="32" height="32"/>
    <VBox name="upload_box" height="120">
      <Label name="uoload_pdf_info_lbl" height="40" width="stretch"/>
      <Button name="file_btn" text="选择文件" width="100" height="30"/>
    </VBox>
    <HBox name="file_box" height="40">
      <Label name="filename_lbl"/>
      <Label name="filedesc_lbl"/>
      <Button name="removeFile_btn" text="移除" width="60" height="30"/>
    </HBox>
    <HBox height="30" child_margin="8">
      <Combo name="sort_combo" width="200"/>
      <Link name="del_btn" text="删除"/>
      <Link name="up_btn" text="上移"/>
      <Link name="down_btn" text="下移"/>
    </HBox>
    <ListBox name="file_list" multi_select="true"/>
    <Progress name="progress_ctrl" height="4"/>
  </VBox>
</Window>
)";

// A tool window in the given mode over kListToolLayout.
class TestToolWnd : public CBaseWnd {
public:
    // The mode is only stored here. OnInitWindow copies it into the base members, and the controls
    // are built straight from kListToolLayout.
    TestToolWnd(bool single, int kinds, bool pages) : single(single), kinds(kinds), pages(pages) {
        // sizeof counts the string's terminating NUL, so one byte is dropped to hand the builder
        // the markup alone.
        const std::vector<uint8_t> xml(kListToolLayout, kListToolLayout + sizeof kListToolLayout - 1);
        SetRoot(ui::WindowBuilder::BuildWindow(xml, this, {}));
    }
    // Only a name is returned; this window's controls come from the constructor's SetRoot, not
    // from a file of that name.
    std::wstring GetLayoutFile() const override { return L"testToolWnd.xml"; }

    using CBaseWnd::fileList;

protected:
    // The mode must be in the base members before CBaseWnd::OnInitWindow runs, so that the base
    // initialisation sees this window's single or list mode, accepted kinds and page loading.
    void OnInitWindow() override {
        singleFile = single;
        acceptedKinds = kinds;
        loadPages = pages;
        renderWidth = renderHeight = 40;
        CBaseWnd::OnInitWindow();
    }

private:
    // These hold the constructor's arguments until OnInitWindow applies them.
    bool single;
    int kinds;
    bool pages;
};

// A missing control, or one that is not a label, yields a text naming it instead of a null
// dereference, so a failed comparison shows which control was absent.
std::wstring TextOf(ui::Window& window, const std::wstring& name) {
    auto* label = dynamic_cast<ui::Label*>(window.FindControl(name));
    return label != nullptr ? label->GetText() : L"<missing " + name + L">";
}

// The names come from the window's file records, in the order the window keeps them.
Names FileNames(const CBaseWnd& window) {
    Names names;
    for (const FileRecord& file : window.files)
        names.push_back(file.name);
    return names;
}

// Each row is expected to be a box holding a filename_lbl. A row without one still gives an entry,
// so the result has one name per row and a count mismatch stays visible.
Names RowNames(ui::ListBox& list) {
    Names names;
    for (size_t i = 0; i < list.GetItemCount(); ++i) {
        auto* row = dynamic_cast<ui::Box*>(list.GetItemAt(i));
        auto* label = row != nullptr ? dynamic_cast<ui::Label*>(row->FindSubControl(L"filename_lbl")) : nullptr;
        names.push_back(label != nullptr ? label->GetText() : L"<no label>");
    }
    return names;
}

// Each page's file by name, in page-list order.
Names PageFiles(CBaseWnd& window) {
    // at() is used so that a bad fileIndex throws instead of reading past the records. A fileIndex
    // of -1, cast to size_t, becomes the largest value and fails the bounds check.
    Names names;
    for (const PageRecord& page : window.GetPages())
        names.push_back(window.files.at(static_cast<size_t>(page.fileIndex)).name);
    return names;
}

}  // namespace

// Fixture for the tool-window base tests; the message boxes shown during a test are collected in
// boxes, and windows are opened through the driver.
class BaseWndTest : public ToolWindowTest {
protected:
    // Numbered PDFs of the given page counts, named a.pdf, b.pdf, ...
    std::vector<std::wstring> MakePdfs(const std::vector<int>& pageCounts) {
        // Files are named by position: index 0 gives a.pdf and index 2 gives c.pdf. Each file has
        // the page count given at the same index.
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < pageCounts.size(); ++i) {
            paths.push_back(File(std::string(1, static_cast<char>('a' + i)) + ".pdf"));
            uitest::WriteNumberedPdf(paths.back(), pageCounts[i]);
        }
        return paths;
    }
};

// ---- the single-file tool's own layout

TEST_F(BaseWndTest, SplitLayoutHasEveryControlTheCodeLooksUp) {
    // CSplitWnd uses its own layout, not kListToolLayout, so this checks that every control the
    // base code looks up by name exists there with the expected control type.
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    for (const wchar_t* name : {L"cancel_btn", L"file_btn", L"removeFile_btn", L"page_btn", L"save_btn"})
        EXPECT_NE(driver->Find<ui::Button>(window, name), nullptr) << WideToUtf8(name);
    for (const wchar_t* name : {L"filename_lbl", L"filedesc_lbl", L"uoload_pdf_info_lbl"})
        EXPECT_NE(driver->Find<ui::Label>(window, name), nullptr) << WideToUtf8(name);
    for (const wchar_t* name : {L"page_edit", L"desc_edit"})
        EXPECT_NE(driver->Find<ui::RichEdit>(window, name), nullptr) << WideToUtf8(name);
    EXPECT_NE(driver->Find<ui::Progress>(window, L"progress_ctrl"), nullptr);
    EXPECT_EQ(TextOf(window, L"title_lbl"), L"拆分") << "the title bar shows the window's title";
    EXPECT_NE(driver->Find(window, L"upload_box"), nullptr);
    EXPECT_NE(driver->Find(window, L"file_box"), nullptr);
    // The empty state: the drop area, no file row, no progress.
    EXPECT_TRUE(driver->Find(window, L"upload_box")->IsVisible());
    EXPECT_FALSE(driver->Find(window, L"file_box")->IsVisible());
    EXPECT_FALSE(driver->Find(window, L"progress_ctrl")->IsVisible());
    CloseWindow(window);
}

TEST_F(BaseWndTest, TitleBarShowsTheTitleTheWindowWasGiven) {
    CSplitWnd window;
    ui::WindowCreateParam param;
    param.title = L"拆分 PDF 文件";
    // The window is created directly with a parameter, not through OpenWindow, so the title passed
    // in is the one the title bar must show.
    ASSERT_TRUE(ui::CreateNativeWindow(window, param));
    EXPECT_EQ(TextOf(window, L"title_lbl"), L"拆分 PDF 文件");
    CloseWindow(window);
}

// The same label carries different hints: the single-file CSplitWnd and a list-mode TestToolWnd
// must each show their own.
TEST_F(BaseWndTest, UploadHintTellsSingleFromListTools) {
    CSplitWnd single;
    ASSERT_TRUE(OpenWindow(single));
    EXPECT_EQ(TextOf(single, L"uoload_pdf_info_lbl"), L"只支持打开单文件");
    CloseWindow(single);
    TestToolWnd list(false, kAcceptPdf, false);
    ASSERT_TRUE(OpenWindow(list));
    EXPECT_EQ(TextOf(list, L"uoload_pdf_info_lbl"), L"支持打开多个文件");
    CloseWindow(list);
}

TEST_F(BaseWndTest, SortComboStartsOnTheOrderOfAddingAndOpeningSortsNothing) {
    TestToolWnd window(false, kAcceptPdf, false);
    ASSERT_TRUE(OpenWindow(window));
    auto* combo = driver->Find<ui::Combo>(window, L"sort_combo");
    ASSERT_NE(combo, nullptr);
    const Names expected = {L"按添加顺序排序", L"按文件名顺序排序", L"按文件名倒序排序", L"按文件日期顺序排序",
                            L"按文件日期倒序排序"};
    // Five orders in this fixed sequence; index 0, the order of adding, is selected after opening,
    // and opening reorders nothing.
    ASSERT_EQ(combo->GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(combo->GetItemText(i), expected[i]);
    EXPECT_EQ(combo->GetCurSel(), 0u);
    CloseWindow(window);
}

// ---- drops

namespace {

// dropped are file names inside the test folder; added is the expected list of file names after
// the drop, in the window's order.
struct DropCase {
    const char* name;
    bool single;
    int kinds;
    std::vector<const char*> dropped;
    Names added;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropTest : public BaseWndTest, public ::testing::WithParamInterface<DropCase> {};

}  // namespace

TEST_P(DropTest, TakesTheAcceptedFilesInDropOrder) {
    const DropCase& c = GetParam();
    // Every case sees the same folder: a.pdf (2 pages), b.pdf (1), c.pdf (3), an 8 x 8 PNG and a
    // text file.
    MakePdfs({2, 1, 3});
    uitest::WritePng(File("p.png"), 8, 8);
    uitest::WriteBytes(File("notes.txt"), "hello");
    TestToolWnd window(c.single, c.kinds, false);
    ASSERT_TRUE(OpenWindow(window));
    std::vector<std::wstring> paths;
    for (const char* name : c.dropped)
        paths.push_back(File(name));
    EXPECT_TRUE(DropOn(window, L"upload_box", paths));
    EXPECT_EQ(FileNames(window), c.added);
    // Rejected files are passed over silently: no message box may be recorded for any of them.
    EXPECT_TRUE(boxes.empty()) << Describe(boxes);
    // An image file is taken as a document of exactly one page.
    for (const FileRecord& file : window.files) {
        if (IsImageFile(file.path)) {
            EXPECT_EQ(file.pageCount, 1);
        }
    }
    CloseWindow(window);
}

// In the last case, a PDF-only single-file tool passes over notes.txt and p.png, takes b.pdf as
// the first accepted file and leaves c.pdf out.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(
        DropCase{"ThreePdfsOnASingleFileToolAddTheFirst", true, kAcceptPdf, {"a.pdf", "b.pdf", "c.pdf"}, {L"a.pdf"}},
        DropCase{"ThreePdfsOnAListToolAddAllInOrder", false, kAcceptPdf, {"c.pdf", "a.pdf", "b.pdf"},
                 {L"c.pdf", L"a.pdf", L"b.pdf"}},
        DropCase{"TextFileAddsNothing", false, kAcceptPdfAndImages, {"notes.txt"}, {}},
        DropCase{"PngOnAPdfToolAddsNothing", true, kAcceptPdf, {"p.png"}, {}},
        DropCase{"PngOnAPdfAndImageToolIsAdded", false, kAcceptPdfAndImages, {"p.png", "a.pdf"}, {L"p.png", L"a.pdf"}},
        DropCase{"ImageToolPassesOverPdfs", false, kAcceptImages, {"a.pdf", "p.png"}, {L"p.png"}},
        DropCase{"SingleFileToolTakesTheFirstAcceptedOne", true, kAcceptPdf, {"notes.txt", "p.png", "b.pdf", "c.pdf"},
                 {L"b.pdf"}}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// ---- selection dialogs

namespace {

// dialog, title, filterText and patterns are what the file-selection request must carry for the
// given mode and kinds.
struct DialogCase {
    const char* name;
    bool single;
    int kinds;
    ui::FileDialogKind dialog;
    const wchar_t* title;
    const wchar_t* filterText;
    const wchar_t* patterns;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class SelectDialogTest : public BaseWndTest, public ::testing::WithParamInterface<DialogCase> {};

}  // namespace

TEST_P(SelectDialogTest, AsksForTheAcceptedKindsAndAddsTheAnswer) {
    const DialogCase& c = GetParam();
    const std::vector<std::wstring> pdfs = MakePdfs({1, 2});
    uitest::WritePng(File("p.png"), 8, 8);
    TestToolWnd window(c.single, c.kinds, false);
    ASSERT_TRUE(OpenWindow(window));
    // An image-only tool is answered with the PNG, and any other tool with both PDFs. A
    // single-file tool is answered with only the first path, as an open-one-file dialog would
    // return.
    const std::vector<std::wstring> answer =
        c.kinds == kAcceptImages ? std::vector<std::wstring>{File("p.png")} : pdfs;
    driver->AnswerNextFileDialog(c.single ? std::vector<std::wstring>{answer.front()} : answer);
    ASSERT_TRUE(driver->Click(window, L"file_btn"));
    // One button press must raise exactly one dialog request, owned by this window.
    ASSERT_EQ(driver->FileDialogs().size(), 1u);
    const ui::FileDialogRequest& request = driver->FileDialogs()[0];
    EXPECT_EQ(request.kind, c.dialog);
    EXPECT_EQ(request.owner, &window);
    EXPECT_EQ(request.title, c.title);
    // A single filter is offered for each mode, and its pattern list ends with a semicolon.
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, c.filterText);
    EXPECT_EQ(request.filters[0].patterns, c.patterns);
    // A single-file tool ends up holding one file; a list tool adds every answered path.
    EXPECT_EQ(window.files.size(), c.single ? 1u : answer.size());
    CloseWindow(window);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SelectDialogTest,
    ::testing::Values(
        DialogCase{"SinglePdf", true, kAcceptPdf, ui::FileDialogKind::OpenFile, L"选择PDF文件", L"PDF格式 (*.pdf)",
                   L"*.pdf;"},
        DialogCase{"ListPdf", false, kAcceptPdf, ui::FileDialogKind::OpenFiles, L"选择PDF文件，可多选",
                   L"PDF格式 (*.pdf)", L"*.pdf;"},
        DialogCase{"ListImages", false, kAcceptImages, ui::FileDialogKind::OpenFiles, L"选择图片文件，可多选",
                   L"图片文件 (*.bmp;*.png;*.jpg;*.jpeg;*.gif)", L"*.bmp;*.png;*.jpg;*.jpeg;*.gif;"},
        DialogCase{"SingleImages", true, kAcceptImages, ui::FileDialogKind::OpenFile, L"选择图片文件",
                   L"图片文件 (*.bmp;*.png;*.jpg;*.jpeg;*.gif)", L"*.bmp;*.png;*.jpg;*.jpeg;*.gif;"},
        DialogCase{"ListBoth", false, kAcceptPdfAndImages, ui::FileDialogKind::OpenFiles, L"选择图片,PDF文件，可多选",
                   L"PDF格式或者图片文件 (*.pdf;*.bmp;*.png;*.jpg;*.jpeg;*.gif)",
                   L"*.pdf;*.bmp;*.png;*.jpg;*.jpeg;*.gif;"},
        DialogCase{"SingleBoth", true, kAcceptPdfAndImages, ui::FileDialogKind::OpenFile, L"选择图片,PDF文件",
                   L"PDF格式或者图片文件 (*.pdf;*.bmp;*.png;*.jpg;*.jpeg;*.gif)",
                   L"*.pdf;*.bmp;*.png;*.jpg;*.jpeg;*.gif;"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST_F(BaseWndTest, PressingTheUploadAreaOpensTheDialogAndCancellingAddsNothing) {
    TestToolWnd window(true, kAcceptPdf, false);
    ASSERT_TRUE(OpenWindow(window));
    // An empty answer stands for a cancelled dialog, which must add no file and raise no message
    // box.
    driver->AnswerNextFileDialog({});
    ui::UiPoint hint;
    // The click lands on the hint label's centre rather than on file_btn, so the whole upload area
    // is checked as a way to open the dialog.
    ASSERT_TRUE(driver->CentreOf(window, L"uoload_pdf_info_lbl", hint));
    driver->ClickAt(window, hint);
    EXPECT_EQ(driver->FileDialogs().size(), 1u);
    EXPECT_TRUE(window.files.empty());
    EXPECT_TRUE(boxes.empty());
    CloseWindow(window);
}

// ---- single-file information

TEST_F(BaseWndTest, SingleFileToolShowsTheFullPathAndTheDescription) {
    uitest::WriteNumberedPdf(File("twelve.pdf"), 12);
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    ASSERT_TRUE(DropOn(window, L"upload_box", {File("twelve.pdf")}));
    ASSERT_EQ(window.files.size(), 1u);
    EXPECT_EQ(TextOf(window, L"filename_lbl"), File("twelve.pdf"));
    const std::wstring desc = TextOf(window, L"filedesc_lbl");
    // The description starts with the page count, then the size text stored in the file record,
    // then the creation time. Only the time's length is checked: 19 characters after the head, so
    // the test does not depend on when the file was written.
    const std::wstring head = L"共 12 页，文件大小：" + window.files[0].sizeText + L" 创建时间:";
    ASSERT_EQ(desc.substr(0, head.size()), head) << WideToUtf8(desc);
    EXPECT_EQ(desc.size() - head.size(), 19u) << WideToUtf8(desc);
    EXPECT_TRUE(driver->Find(window, L"file_box")->IsVisible());
    EXPECT_FALSE(driver->Find(window, L"upload_box")->IsVisible());
    CloseWindow(window);
}

TEST_F(BaseWndTest, ANewFileReplacesTheOneASingleFileToolHolds) {
    MakePdfs({2, 5});
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    // AddFile is called directly, with no drop or dialog, on a single-file tool.
    window.AddFile(File("a.pdf"));
    window.AddFile(File("b.pdf"));
    EXPECT_EQ(FileNames(window), (Names{L"b.pdf"}));
    EXPECT_EQ(TextOf(window, L"filename_lbl"), File("b.pdf"));
    // The description's prefix shows b.pdf's five pages, not a.pdf's two, so the description was
    // rebuilt for the new file.
    EXPECT_EQ(TextOf(window, L"filedesc_lbl").substr(0, 4), L"共 5 ");
    EXPECT_TRUE(boxes.empty()) << Describe(boxes);
    CloseWindow(window);
}

TEST_F(BaseWndTest, AddingTheHeldFileAgainIsRefusedAndKeepsIt) {
    MakePdfs({2});
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    window.AddFile(File("a.pdf"));
    // From here on, message boxes are recorded, so the duplicate's box can be inspected.
    RecordBoxes(1);
    window.AddFile(File("a.pdf"));
    ASSERT_EQ(boxes.size(), 1u) << Describe(boxes);
    EXPECT_EQ(boxes[0].title, L"文件添加重复");
    // No modal is left waiting, so the duplicate raises only the one box.
    EXPECT_EQ(driver->UnansweredModals(), 0u) << "no second, untrue box";
    EXPECT_EQ(FileNames(window), (Names{L"a.pdf"}));
    EXPECT_EQ(TextOf(window, L"filename_lbl"), File("a.pdf"));
    CloseWindow(window);
}

TEST_F(BaseWndTest, RemovingTheFileGoesBackToTheEmptyState) {
    MakePdfs({2});
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    window.AddFile(File("a.pdf"));
    ASSERT_TRUE(driver->Click(window, L"removeFile_btn"));
    EXPECT_TRUE(window.files.empty());
    EXPECT_TRUE(driver->Find(window, L"upload_box")->IsVisible());
    EXPECT_FALSE(driver->Find(window, L"file_box")->IsVisible());
    // Removing the file clears both labels as well as hiding the row, so no stale text remains for
    // the next file.
    EXPECT_EQ(TextOf(window, L"filename_lbl"), L"");
    EXPECT_EQ(TextOf(window, L"filedesc_lbl"), L"");
    CloseWindow(window);
}

TEST_F(BaseWndTest, CancelButtonClosesTheWindow) {
    CSplitWnd window;
    ASSERT_TRUE(OpenWindow(window));
    ASSERT_TRUE(driver->Click(window, L"cancel_btn"));
    // Waits on IsClosed instead of checking at once, since the window need not be closed when the
    // click returns.
    EXPECT_TRUE(driver->WaitUntil([&window] { return window.IsClosed(); }));
}

// ---- the file list

TEST_F(BaseWndTest, ListRowsShowNameSizeAndTimeWithTheFileIcon) {
    MakePdfs({1});
    // The name has an apostrophe and an upper-case extension. The icon check below expects
    // png.svg, so the icon is chosen regardless of the extension's case.
    uitest::WritePng(File("Tom's scan.PNG"), 8, 8);
    TestToolWnd window(false, kAcceptPdfAndImages, false);
    ASSERT_TRUE(OpenWindow(window));
    window.AddFile(File("a.pdf"));
    window.AddFile(File("Tom's scan.PNG"));
    ASSERT_EQ(RowNames(*window.fileList), (Names{L"a.pdf", L"Tom's scan.PNG"}));
    auto* row = dynamic_cast<ui::Box*>(window.fileList->GetItemAt(1));
    ASSERT_NE(row, nullptr);
    auto* desc = dynamic_cast<ui::Label*>(row->FindSubControl(L"filedesc_lbl"));
    ASSERT_NE(desc, nullptr);
    // List rows show no page count, unlike the single-file description: only size and creation
    // time, taken from the file record.
    EXPECT_EQ(desc->GetText(), L"文件大小：" + window.files[1].sizeText + L" 创建时间:" + window.files[1].createTime);
    ui::Control* icon = row->FindSubControl(L"control_img");
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->GetBkImage().find(L"file/png.svg"), std::wstring::npos) << WideToUtf8(icon->GetBkImage());
    // A non-zero image size shows that the icon path resolved to an image in the theme, not only
    // that the path string was set.
    EXPECT_GT(icon->GetBkImageSize().cx, 0) << "the icon is found in the theme";
    EXPECT_FALSE(driver->Find(window, L"file_box")->IsVisible()) << "list tools show no single-file row";
    CloseWindow(window);
}

// The window is held through a pointer so it is created inside each test, after the PDFs exist,
// and closed in TearDown before the base fixture's own teardown.
class FileListTest : public BaseWndTest {
protected:
    // A list tool that loads pages, with files a (2 pages), b (1), c (2) and their pages loaded.
    void OpenWithThreeFiles() {
        // a (2 pages), b (1) and c (2) give five pages. RunTasks lets the page loading finish
        // before the page count and page order are checked.
        const std::vector<std::wstring> paths = MakePdfs({2, 1, 2});
        holder = std::make_unique<TestToolWnd>(false, kAcceptPdf, true);
        ASSERT_TRUE(OpenWindow(window()));
        for (const std::wstring& path : paths)
            window().AddFile(path);
        RunTasks();
        ASSERT_EQ(window().GetItemCount(), 5u);
        ASSERT_EQ(PageFiles(window()), (Names{L"a.pdf", L"a.pdf", L"b.pdf", L"c.pdf", L"c.pdf"}));
    }
    // The window is closed only if a test created it; it must close before BaseWndTest::TearDown
    // runs.
    void TearDown() override {
        if (holder)
            CloseWindow(*holder);
        holder.reset();
        BaseWndTest::TearDown();
    }
    TestToolWnd& window() { return *holder; }
    // Every row and every page names the file at its place.
    void ExpectInStep(const Names& files) {
        EXPECT_EQ(FileNames(window()), files);
        EXPECT_EQ(RowNames(*window().fileList), files);
        Names pageFiles;
        std::vector<int> pageIndices;
        for (const PageRecord& page : window().GetPages()) {
            // The index is checked against the file count before use, so a stale index fails the
            // assertion instead of reading out of range.
            ASSERT_GE(page.fileIndex, 0);
            ASSERT_LT(static_cast<size_t>(page.fileIndex), window().files.size());
            pageFiles.push_back(window().files[static_cast<size_t>(page.fileIndex)].name);
            pageIndices.push_back(page.pageIndex);
        }
        Names expectedPages;
        std::vector<int> expectedIndices;
        for (const std::wstring& name : files) {
            // These counts mirror OpenWithThreeFiles: only b.pdf has a single page.
            const int count = name == L"b.pdf" ? 1 : 2;
            for (int k = 0; k < count; ++k) {
                expectedPages.push_back(name);
                expectedIndices.push_back(k);
            }
        }
        EXPECT_EQ(pageFiles, expectedPages);
        EXPECT_EQ(pageIndices, expectedIndices);
    }

    std::unique_ptr<TestToolWnd> holder;
};

TEST_F(FileListTest, MovingCUpKeepsFilesRowsAndPagesInStep) {
    OpenWithThreeFiles();
    // Row 2 is c.pdf; moving it up swaps it with b.pdf in files, rows and pages alike.
    window().fileList->SelectItem(2);
    ASSERT_TRUE(driver->Click(window(), L"up_btn"));
    ExpectInStep({L"a.pdf", L"c.pdf", L"b.pdf"});
    EXPECT_EQ(window().fileList->GetSelectedItems(), (std::vector<size_t>{1})) << "the selection moves with its row";
}

TEST_F(FileListTest, MovingADownKeepsFilesRowsAndPagesInStep) {
    OpenWithThreeFiles();
    window().fileList->SelectItem(0);
    ASSERT_TRUE(driver->Click(window(), L"down_btn"));
    ExpectInStep({L"b.pdf", L"a.pdf", L"c.pdf"});
    EXPECT_EQ(window().fileList->GetSelectedItems(), (std::vector<size_t>{1}));
}

// Three no-ops in a row: the first row moved up, the last row moved down, and a move down with
// nothing selected. The order must stay a, b, c.
TEST_F(FileListTest, MovingTheFirstUpOrTheLastDownDoesNothing) {
    OpenWithThreeFiles();
    window().fileList->SelectItem(0);
    ASSERT_TRUE(driver->Click(window(), L"up_btn"));
    window().fileList->ClearSelection();
    window().fileList->SelectItem(2);
    ASSERT_TRUE(driver->Click(window(), L"down_btn"));
    window().fileList->ClearSelection();
    ASSERT_TRUE(driver->Click(window(), L"down_btn"));  // nothing selected
    ExpectInStep({L"a.pdf", L"b.pdf", L"c.pdf"});
}

TEST_F(FileListTest, DeletingBTakesItsRowAndPages) {
    OpenWithThreeFiles();
    window().fileList->SelectItem(1);
    ASSERT_TRUE(driver->Click(window(), L"del_btn"));
    ExpectInStep({L"a.pdf", L"c.pdf"});
}

TEST_F(FileListTest, DeletingAAndCLeavesB) {
    OpenWithThreeFiles();
    window().fileList->SelectItem(0);
    // The layout's multi_select lets both rows stay selected, so one delete removes two files and
    // their four pages.
    window().fileList->SelectItem(2);
    ASSERT_EQ(window().fileList->GetSelectedItems().size(), 2u);
    ASSERT_TRUE(driver->Click(window(), L"del_btn"));
    ExpectInStep({L"b.pdf"});
}

TEST_F(FileListTest, SortingRebuildsTheRowsAndRegroupsThePages) {
    OpenWithThreeFiles();
    // Item 2 is the name-descending order, giving c, b, a. Sorting rebuilds the rows and drops the
    // selection; item 0 then restores the order of adding.
    ASSERT_TRUE(driver->ChooseComboItem(window(), L"sort_combo", 2));
    ExpectInStep({L"c.pdf", L"b.pdf", L"a.pdf"});
    EXPECT_TRUE(window().fileList->GetSelectedItems().empty());
    ASSERT_TRUE(driver->ChooseComboItem(window(), L"sort_combo", 0));
    ExpectInStep({L"a.pdf", L"b.pdf", L"c.pdf"});
}

TEST_F(FileListTest, ClearingRemovesTheRowsAndTellsThePageList) {
    OpenWithThreeFiles();
    int countChanged = 0;
    // The first callback is ignored; the second counts count-change notifications, and clearing
    // must send at least one.
    window().RegNotifys([](size_t, size_t) {}, [&countChanged] { ++countChanged; });
    window().ClearFile();
    EXPECT_TRUE(window().files.empty());
    EXPECT_EQ(window().fileList->GetItemCount(), 0u);
    EXPECT_EQ(window().GetItemCount(), 0u);
    EXPECT_GE(countChanged, 1);
}

TEST_F(FileListTest, FilesAddedAtOnceGetTheirOwnPagesAndTheBarHidesAtTheEnd) {
    OpenWithThreeFiles();
    auto* bar = driver->Find<ui::Progress>(window(), L"progress_ctrl");
    ASSERT_NE(bar, nullptr);
    // The progress bar is hidden again once the files added together have loaded, and each file
    // still has its own pages in order.
    EXPECT_FALSE(bar->IsVisible());
    ExpectInStep({L"a.pdf", L"b.pdf", L"c.pdf"});
}
