// When no file manager can be started to show a saved result, the user is told where it is —
// through the cards of a tool that writes a file, one that writes into a folder, and one that
// asks before showing its file.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"

namespace fs = std::filesystem;

namespace {

struct ResultCase {
    const char* name;
    int card;
    // Adds the input to `window` and answers the dialogs of its save; gives the result's path
    // and the success box the save shows first.
    std::function<void(ProgramRun& run, CBaseWnd& window, const fs::path& folder, std::wstring& result,
                       std::wstring& successBox)>
        prepare;
    const wchar_t* notice;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

const ResultCase kResults[] = {
    {"AFile", 3,
     [](ProgramRun& run, CBaseWnd& window, const fs::path& folder, std::wstring& result, std::wstring& success) {
         uitest::WriteNumberedPdf((folder / "in.pdf").wstring(), 2);
         ASSERT_TRUE(run.DropOn(window, L"upload_box", {(folder / "in.pdf").wstring()}));
         result = (folder / "turned.pdf").wstring();
         run.driver.AnswerNextFileDialog({result});
         success = L"成功|旋转PDF完成,保存的文件为：" + result;
     },
     L"提示|无法打开文件管理器，保存的文件在：\n"},
    {"AFolder", 2,
     [](ProgramRun& run, CBaseWnd& window, const fs::path& folder, std::wstring& result, std::wstring& success) {
         uitest::WriteNumberedPdf((folder / "in.pdf").wstring(), 2);
         ASSERT_TRUE(run.DropOn(window, L"upload_box", {(folder / "in.pdf").wstring()}));
         ASSERT_TRUE(run.driver.Type(window, L"page_edit", L"1"));
         fs::create_directories(folder / "parts");
         result = (folder / "parts").wstring();
         run.driver.AnswerNextFileDialog({result});
         success = L"成功|拆分PDF完成,保存的文件夹为：" + result;
     },
     L"提示|无法打开文件管理器，保存的文件夹在：\n"},
    {"AFileShownOnConfirmation", 7,
     [](ProgramRun& run, CBaseWnd& window, const fs::path& folder, std::wstring& result, std::wstring& success) {
         uitest::WritePng((folder / "in.png").wstring(), 40, 30);
         ASSERT_TRUE(run.DropOn(window, L"upload_box", {(folder / "in.png").wstring()}));
         result = (folder / "pictures.pdf").wstring();
         run.driver.AnswerNextFileDialog({result});
         success = L"合并文件成功|合并PDF完成,保存的文件为：" + result;
     },
     L"提示|无法打开文件管理器，保存的文件在：\n"},
};

class ResultLocationTest : public ProgramTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(ResultLocationTest, IsToldWhenNoFileManagerCanShowIt) {
    StartSignedIn("oPz-shell-0001", "桌面用户", false);
    const fs::path folder = temp.Path("work");
    fs::create_directories(folder);
    RunProgram([&](ProgramRun& run) {
        run.driver.SetShellAnswer(false);  // the desktop has no file manager to start
        CBaseWnd* window = run.OpenToolWindow(GetParam().card);
        ASSERT_NE(window, nullptr);
        std::wstring result;
        std::wstring success;
        GetParam().prepare(run, *window, folder, result, success);
        std::vector<std::wstring> boxes;
        run.RecordNextBox(boxes);
        run.RecordNextBox(boxes);
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        ASSERT_EQ(run.driver.ShellRequests().size(), 1u);
        EXPECT_EQ(run.driver.ShellRequests()[0].target, result);
        EXPECT_EQ(boxes, (std::vector<std::wstring>{success, GetParam().notice + result}));
    });
}

INSTANTIATE_TEST_SUITE_P(Results, ResultLocationTest, testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
