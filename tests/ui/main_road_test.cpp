// The main road of the program, end to end: a signed-out user clicks the "拆分" card, signs in
// by the QR code (confirmed by the account service at the third poll), the split window opens,
// a 10-page PDF is dropped on it, the rule "1,3,6-8" is typed and the six documents are saved
// into a folder, twice. Everything runs as in the program: both threads, the real windows on
// the offscreen host, the service over HTTPS on loopback, the settings file in a data folder of
// its own.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/text_util.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/login_wnd.h"
#include "ui/main_wnd.h"

namespace {

class MainRoadTest : public ProgramTest {};

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(MainRoadTest, SignInOpenSplitAndSaveSixDocumentsTwice) {
    const std::filesystem::path input = temp.Path("in/report.pdf");
    std::filesystem::create_directories(input.parent_path());
    uitest::WriteNumberedPdf(input.wstring(), 10);
    const std::filesystem::path output = temp.Path("out");
    std::filesystem::create_directories(output);

    const int exitCode = RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_FALSE(CAppContext::Instance().IsSignedIn());
        EXPECT_EQ(ReceivedOn("log/login").size(), 1u) << "the login log goes out at every start";

        // The card click runs the login window; the user scans and the service confirms at the
        // third poll, 3 s apart.
        size_t pollsWhileOpen = 0;
        bool codeShown = false;
        run.driver.OnNextModal([&](ui::Window& window) {
            auto* login = dynamic_cast<CLoginWnd*>(&window);
            if (login == nullptr) {
                ADD_FAILURE() << "the card click opened another window than the login window";
                window.Close();
                return;
            }
            EXPECT_EQ(window.GetText(), L"微信扫码登录");
            run.Settle();
            codeShown = login->GetQrState() == CLoginWnd::kShown;
            for (int poll = 0; poll < 3 && !window.IsClosing(); ++poll) {
                run.driver.AdvanceClock(CLoginWnd::kPollIntervalMs);
                run.Settle();
            }
            pollsWhileOpen = ReceivedOn("login/status").size();
            EXPECT_TRUE(window.IsClosing())
                << "the window closes itself once the user is signed in";
        });
        ASSERT_TRUE(run.ClickCard(2));
        EXPECT_TRUE(codeShown);
        EXPECT_EQ(pollsWhileOpen, 3u);
        ASSERT_TRUE(CAppContext::Instance().IsSignedIn());
        EXPECT_EQ(ConfigValue("token"), "oPz-standin-0001");
        EXPECT_EQ(ConfigValue("userName"), "测试用户");
        EXPECT_TRUE(std::filesystem::exists(HeadImageOf("oPz-standin-0001")));
        EXPECT_NE(PictureOf(run.main, L"head_img_btn").find(L"head.jpg"), std::wstring::npos);

        // The same click goes on: "init" is reported and the split window opens.
        CBaseWnd* split = run.ToolWindow(2);
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->GetText(), L"拆分");
        EXPECT_EQ(split->GetToolName(), L"split");
        EXPECT_TRUE(split->IsShown());

        ASSERT_TRUE(run.DropOn(*split, L"upload_box", {input.wstring()}));
        EXPECT_EQ(TextOf(*split, L"filename_lbl"), input.wstring());
        ASSERT_TRUE(run.driver.Type(*split, L"page_edit", L"1,3,6-8"));
        EXPECT_EQ(TextOf(*split, L"desc_edit"),
                  L"文档 #1：第 1 页\n"
                  L"文档 #2：第 2 页 和 第 3 页\n"
                  L"文档 #3：第 4 页 和 第 5 页 和 第 6 页\n"
                  L"文档 #4：第 7 页\n"
                  L"文档 #5：第 8 页\n"
                  L"文档 #6：第 9 页 和 第 10 页\n");

        std::vector<std::wstring> results;
        for (int save = 0; save < 2; ++save) {
            run.driver.AnswerNextFileDialog({output.wstring()});
            run.driver.OnNextModal([&](ui::Window& box) {
                results.push_back(TextOf(box, L"MessageTitle") + L"|" +
                                  TextOf(box, L"MessageText"));
                run.driver.Click(box, L"confirm_btn");
            });
            ASSERT_TRUE(run.driver.Click(*split, L"save_btn"));
            run.Settle();
        }
        ASSERT_EQ(run.driver.FileDialogs().size(), 2u);
        EXPECT_EQ(run.driver.FileDialogs()[0].kind, ui::FileDialogKind::PickFolder);
        const std::wstring done = L"成功|拆分PDF完成,保存的文件夹为：" + output.wstring();
        EXPECT_EQ(results, (std::vector<std::wstring>{done, done}));
        ASSERT_FALSE(run.driver.ShellRequests().empty());
        EXPECT_EQ(run.driver.ShellRequests().back().target, output.wstring());
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });
    EXPECT_EQ(exitCode, 0);

    const std::vector<std::vector<int>> groups = {{1}, {2, 3}, {4, 5, 6}, {7}, {8}, {9, 10}};
    std::vector<std::string> expectedNames;
    for (size_t k = 1; k <= groups.size(); ++k) {
        const std::string first = "report_" + std::to_string(k) + ".pdf";
        const std::string second = "report_" + std::to_string(k) + "(1).pdf";
        EXPECT_EQ(uitest::SourcePages((output / first).wstring()), groups[k - 1]) << first;
        EXPECT_EQ(uitest::SourcePages((output / second).wstring()), groups[k - 1]) << second;
        expectedNames.push_back(first);
        expectedNames.push_back(second);
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(FileNames(output), expectedNames) << "twelve documents and nothing else";
    EXPECT_EQ(OperationLogs(),
              (std::vector<std::string>{"init/split/0", "open/split/1", "open/split/1"}));
}

// A file the split card cannot take is told once, in the program's own box, with the reason.
struct RefusalCase {
    const char* name;
    void (*make)(const std::wstring& path);
    const wchar_t* box;
};

const RefusalCase kRefusals[] = {
    {"DamagedPdf", [](const std::wstring& p) { uitest::WriteBytes(p, "%PDF-1.7\nthis is no document"); },
     L"提示|文件打开失败，请检查文件是否正确！"},
    {"PasswordLocked", [](const std::wstring& p) { uitest::WriteLockedPdf(p, 3, "secret"); },
     L"提示|该PDF文件受密码保护，无法打开。请先用“删除密码”功能移除密码，再添加该文件。"},
    {"TextNamedPdf", [](const std::wstring& p) { uitest::WriteBytes(p, "meeting notes, not a PDF\n"); },
     L"提示|选择的文件不是PDF文件"},
};

class MainRoadRefusalTest : public ProgramTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(MainRoadRefusalTest, ShowsExactlyOneBoxThatSaysWhy) {
    StartSignedIn("oPz-road-0002", "路人", false);
    const std::filesystem::path input = temp.Path("input.pdf");
    GetParam().make(input.wstring());
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(2));
        CBaseWnd* split = run.ToolWindow(2);
        ASSERT_NE(split, nullptr);
        std::vector<std::wstring> boxes;
        // One answer: a second box would be closed unanswered, and counted.
        run.driver.OnNextModal([&](ui::Window& window) {
            boxes.push_back(TextOf(window, L"MessageTitle") + L"|" + TextOf(window, L"MessageText"));
            run.driver.Click(window, L"confirm_btn");
        });
        ASSERT_TRUE(run.DropOn(*split, L"upload_box", {input.wstring()}));
        run.Settle();
        // The box names the file it is about on a line of its own.
        EXPECT_EQ(boxes, std::vector<std::wstring>{GetParam().box + std::wstring(L"\n文件：") + input.wstring()});
        EXPECT_EQ(run.driver.UnansweredModals(), 0u) << "a second box followed";
        EXPECT_TRUE(split->files.empty());
    });
}

INSTANTIATE_TEST_SUITE_P(Files, MainRoadRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
