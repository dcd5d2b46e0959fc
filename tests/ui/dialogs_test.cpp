// The program's dialogs and desktop hand-offs over the host's dialog service and shell, with the
// test driver answering in the user's place.

#include <ostream>
#include <string>

#include "app/dialogs.h"
#include "app/file_util.h"
#include "kit/control/control.h"
#include "kit/host/dialog_service.h"
#include "kit/host/shell_service.h"
#include "tests/ui/host_fixture.h"

namespace {

// The answer queued first is what SaveFileDialog returns, and the driver's log of requests shows
// how the dialog was asked for: its kind, title, default name and a single PDF filter.
TEST_F(HostTest, SaveDialogOffersPdfWithTheDefaultNameAndReturnsTheChoice)
{
    driver->AnswerNextFileDialog({L"/tmp/输出/2025-03-05-合并.pdf"});
    EXPECT_EQ(SaveFileDialog(nullptr, L"合并PDF", L"2025-03-05-merge.pdf"), L"/tmp/输出/2025-03-05-合并.pdf");
    ASSERT_EQ(driver->FileDialogs().size(), 1u);
    const ui::FileDialogRequest& request = driver->FileDialogs()[0];
    EXPECT_EQ(request.kind, ui::FileDialogKind::SaveFile);
    EXPECT_EQ(request.title, L"合并PDF");
    EXPECT_EQ(request.defaultName, L"2025-03-05-merge.pdf");
    ASSERT_EQ(request.filters.size(), 1u);
    // The filter's description already carries its list, so, as in the
    // description_with_its_own_list row below, the list is not added a second time.
    EXPECT_EQ(ui::FileFilterText(request.filters[0]), L"PDF格式 (*.pdf)");
}

// Each queued answer is used by the next dialog in order; an empty answer stands for a cancel and
// gives an empty list or an empty string.
TEST_F(HostTest, OpenDialogsReturnEveryChosenFileOrNothingWhenCancelled)
{
    const FileFilterList filter = {{L"PDF文件", L"*.pdf;"}, {L"图片", L"*.png;*.jpg;*.jpeg;*.bmp;*.gif;"}};
    const std::vector<std::wstring> chosen = {L"/tmp/b.pdf", L"/tmp/a 1.png", L"/tmp/三.jpg"};
    driver->AnswerNextFileDialog(chosen);
    EXPECT_EQ(OpenFilesDialog(nullptr, filter, L"添加文件"), chosen);
    driver->AnswerNextFileDialog({});
    EXPECT_TRUE(OpenFilesDialog(nullptr, filter, L"添加文件").empty());
    driver->AnswerNextFileDialog({L"/tmp/b.pdf"});
    EXPECT_EQ(OpenFileDialog(nullptr, filter, L"打开"), L"/tmp/b.pdf");
    driver->AnswerNextFileDialog({});
    EXPECT_EQ(BrowseFolderDialog(nullptr, L"选择文件夹", L"/tmp"), L"");

    // Cancelled dialogs are logged too, so there are four entries; entry 1 is the cancelled
    // OpenFiles dialog.
    ASSERT_EQ(driver->FileDialogs().size(), 4u);
    EXPECT_EQ(driver->FileDialogs()[0].kind, ui::FileDialogKind::OpenFiles);
    EXPECT_EQ(driver->FileDialogs()[2].kind, ui::FileDialogKind::OpenFile);
    EXPECT_EQ(driver->FileDialogs()[3].kind, ui::FileDialogKind::PickFolder);
    EXPECT_EQ(driver->FileDialogs()[3].startFolder, L"/tmp");
    // The patterns "*.png;*.jpg;*.jpeg;*.bmp;*.gif;" become a space-separated list in parentheses,
    // and the trailing semicolon adds no empty pattern.
    EXPECT_EQ(ui::FileFilterText(driver->FileDialogs()[0].filters[1]), L"图片 (*.png *.jpg *.jpeg *.bmp *.gif)");
    // Every queued answer was used, so none is left over to answer a later dialog by mistake.
    EXPECT_EQ(driver->UnansweredFileDialogs(), 0u);
}

// One row: the description and pattern string given to FileFilterText, and the filter text Qt's
// dialog is expected to get.
struct FilterCase {
    const char* name;
    const wchar_t* description;
    const wchar_t* patterns;
    const wchar_t* expected;
};

// Test names show the row's name, not its bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FileFilterTextTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterTextTest, MakesQtsFilterText)
{
    EXPECT_EQ(ui::FileFilterText({GetParam().description, GetParam().patterns}), GetParam().expected);
}

// For example, "*.png;*.jpg" gives "图片 (*.png *.jpg)"; with no patterns only the description is
// left, and with no description the text starts at the parenthesis, with no leading space.
const FilterCase kFilterCases[] = {
    {"plain", L"PDF文件", L"*.pdf;", L"PDF文件 (*.pdf)"},
    {"several_patterns", L"图片", L"*.png;*.jpg", L"图片 (*.png *.jpg)"},
    {"description_with_its_own_list", L"PDF格式 (*.pdf)", L"*.pdf;", L"PDF格式 (*.pdf)"},
    {"no_patterns", L"全部", L"", L"全部"},
    {"no_description", L"", L"*.pdf", L"(*.pdf)"},
};

// The row's name becomes the test name's suffix, so every name has to be a valid gtest name of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, FileFilterTextTest, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// `opened` is both what OpenWebLink should return and whether exactly one shell request should
// result.
struct LinkCase {
    const char* name;
    const wchar_t* url;
    bool opened;
};

// Test names show the row's name, not its bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class WebLinkTest : public HostTest, public ::testing::WithParamInterface<LinkCase> {};

// An accepted address reaches the shell once, as a WebUrl request with the text unchanged; a
// refused one makes no request at all.
TEST_P(WebLinkTest, OpensOnlyWebAddresses)
{
    EXPECT_EQ(OpenWebLink(GetParam().url), GetParam().opened);
    ASSERT_EQ(driver->ShellRequests().size(), GetParam().opened ? 1u : 0u);
    if (GetParam().opened) {
        EXPECT_EQ(driver->ShellRequests()[0].kind, ui::ShellRequest::Kind::WebUrl);
        EXPECT_EQ(driver->ShellRequests()[0].target, GetParam().url);
    }
}

// Only http and https addresses with a host are opened, and the scheme's case does not matter;
// other schemes, relative text, an empty host, an empty string and text with a quote and spaces
// are all refused.
const LinkCase kLinkCases[] = {
    {"https", L"https://example.com/download/pelzorvin-2.0.exe", true},
    {"http", L"http://127.0.0.1:8080/x", true},
    {"upper_case_scheme", L"HTTPS://example.com/", true},
    {"file", L"file:///etc/passwd", false},
    {"javascript", L"javascript:alert(1)", false},
    {"relative", L"example.com/download", false},
    {"no_host", L"https:///path", false},
    {"empty", L"", false},
    {"command_text", L"https://example.com/\"; rm -rf ~", false},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, WebLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(HostTest, ShowInExplorerHandsExistingPathsToTheFileManager)
{
    // Wide paths from the UTF-8 bytes: the tests run in the C locale.
    const std::wstring file = ui::StringUtil::FromUtf8(temp.Write("结果 1/Tom's out.pdf", "%PDF-1.4\n").string());
    // This is the folder that Write created to hold the file above.
    const std::wstring folder = ui::StringUtil::FromUtf8(temp.Path("结果 1").string());
    ShowInExplorer(file);
    ShowInExplorer(folder);
    // The path does not exist, so no request is made; this is why two requests are expected, not
    // three.
    ShowInExplorer(folder + L"/missing.pdf");
    ASSERT_EQ(driver->ShellRequests().size(), 2u);
    EXPECT_EQ(driver->ShellRequests()[0].kind, ui::ShellRequest::Kind::FileManager);
    EXPECT_EQ(driver->ShellRequests()[0].target, file);
    EXPECT_EQ(driver->ShellRequests()[1].target, folder);
}

// Whoever shows a result learns when no file manager could show it, to tell the user where it is.
struct ShowCase {
    // Given in the order of the rows below: the file to create, the path handed to ShowInExplorer,
    // the shell's answer, and whether the callback should run.
    const char* name;
    const char* file;  // written in the test's folder, unless empty
    const char* shown;
    bool desktopShowsIt;
    bool told;
};

void PrintTo(const ShowCase& c, std::ostream* os)
{
    *os << c.name;
}

// In MissingPath nothing is written, so the callback runs even though the desktop would have shown
// an existing path.
const ShowCase kShowCases[] = {
    {"ShownByTheFileManager", "out.pdf", "out.pdf", true, false},
    {"NoFileManager", "out.pdf", "out.pdf", false, true},
    {"MissingPath", "", "gone.pdf", true, true},
};

class ShowInExplorerTest : public HostTest, public ::testing::WithParamInterface<ShowCase> {};

// `told` counts calls of the callback, which must run exactly once when the user has to be told
// and never otherwise.
TEST_P(ShowInExplorerTest, SaysWhenNothingCouldShowThePath)
{
    const ShowCase& c = GetParam();
    if (*c.file != '\0')
        temp.Write(c.file, "%PDF-1.4\n");
    driver->SetShellAnswer(c.desktopShowsIt);
    int told = 0;
    ShowInExplorer(ui::StringUtil::FromUtf8(temp.Path(c.shown).string()), [&told] { ++told; });
    EXPECT_EQ(told, c.told ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ShowInExplorerTest, ::testing::ValuesIn(kShowCases),
                         [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// The last call passes a null control, so the test also runs that case, with nothing to check
// afterwards.
TEST_F(HostTest, SetLoadingImageGivesTheControlTheLoadingPicture)
{
    ui::Control control;
    SetLoadingImage(&control);
    EXPECT_EQ(control.GetBkImage(), kLoadingImage);
    SetLoadingImage(nullptr);
}

}  // namespace
