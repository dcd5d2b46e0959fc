// The signed-in user's window: what it shows, and logging out (confirmed or not) as seen in the
// settings file, the application context and the main window's head image.

#include <filesystem>
#include <ostream>
#include <string>

#include "app/app_context.h"
#include "kit/image/image_attribute.h"
#include "tests/ui/program_fixture.h"
#include "ui/main_wnd.h"

namespace {

// The main window's head picture expected once the user is signed out.
const wchar_t kDefaultHead[] = L"file='pelzorvin/pdf/default_headimg.svg'";

// One logout answer: `answer` names the button pressed in the confirmation box, and `signedOut` is
// whether the user must be signed out afterwards.
struct LogoutCase {
    const char* name;
    const wchar_t* answer;  // the button pressed in the confirmation
    bool signedOut;
};

// gtest prints a parameter through this, so a failing case shows its name.
void PrintTo(const LogoutCase& c, std::ostream* os) {
    *os << c.name;
}

class UserInfoWndTest : public ProgramTest, public ::testing::WithParamInterface<LogoutCase> {};

TEST_P(UserInfoWndTest, LogoutClearsTheUserOnlyWhenConfirmed) {
    const LogoutCase& param = GetParam();
    StartSignedIn("oPz-user-0007", "小明", true);
    std::string machineId;
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        machineId = CAppContext::Instance().machineId;
        ASSERT_TRUE(CAppContext::Instance().IsSignedIn());
        const std::wstring head = HeadImageOf("oPz-user-0007").wstring();

        std::wstring question;
        bool openAfterAnswer = false;
        // Handlers are registered before the click that opens their window. The outer one takes
        // the user-info window opened at the head click below; the inner one takes the
        // confirmation box opened by logout_btn.
        run.driver.OnNextModal([&](ui::Window& window) {
            EXPECT_EQ(window.GetText(), L"登录信息");
            EXPECT_EQ(TextOf(window, L"nick_lbl"), L"小明");
            EXPECT_NE(PictureOf(window, L"head_img_btn").find(L"Tom''s data"), std::wstring::npos);
            EXPECT_FALSE(window.FindControl(L"head_img_btn")->GetBkImageRect().IsEmpty());
            run.driver.OnNextModal([&](ui::Window& box) {
                question = TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText");
                run.driver.Click(box, param.answer);
            });
            // Taken before the click, because a confirmed logout may close and destroy the window;
            // the expired check keeps the next line from touching it then.
            const std::weak_ptr<ui::WeakFlag> alive = window.GetWeakFlag();
            EXPECT_TRUE(run.driver.Click(window, L"logout_btn"));
            openAfterAnswer = !alive.expired() && !window.IsClosing();
            // A cancelled logout leaves the window open, so it is closed here to end the modal.
            if (openAfterAnswer) {
                run.driver.Click(window, L"close_btn");
            }
        });
        // The modal handlers above run during this click, so `question` and `openAfterAnswer` hold
        // their results for the checks that follow.
        ASSERT_TRUE(run.driver.Click(run.main, L"head_img_btn"));
        EXPECT_EQ(question, L"退出登录|退出登录不会丢失任何数据，您仍可登录该账号。是否要退出？");
        EXPECT_EQ(openAfterAnswer, !param.signedOut);
        EXPECT_EQ(CAppContext::Instance().IsSignedIn(), !param.signedOut);
        if (param.signedOut) {
            EXPECT_EQ(PictureOf(run.main, L"head_img_btn"), kDefaultHead);
            // The next click offers the login window again.
            std::wstring next;
            run.driver.OnNextModal([&](ui::Window& window) {
                next = window.GetText();
                window.Close();
            });
            ASSERT_TRUE(run.driver.Click(run.main, L"head_img_btn"));
            EXPECT_EQ(next, L"微信扫码登录");
        } else {
            EXPECT_EQ(PictureOf(run.main, L"head_img_btn"), L"file=" + ui::QuoteImageValue(head));
        }
        // Every handler registered with OnNextModal was used.
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });

    // `machineId` is read inside the run and compared after it ends; after a logout the settings'
    // userId holds the machine identifier.
    if (param.signedOut) {
        EXPECT_EQ(ConfigValue("userId"), machineId) << "the machine identifier stays";
    }
    EXPECT_EQ(ConfigValue("token"), param.signedOut ? "" : "oPz-user-0007");
    EXPECT_EQ(ConfigValue("userName"), param.signedOut ? "" : "小明");
    EXPECT_EQ(ConfigValue("userImage").empty(), param.signedOut);
    EXPECT_TRUE(std::filesystem::exists(HeadImageOf("oPz-user-0007"))) << "the head image stays";
}

const LogoutCase kLogoutCases[] = {
    {"Confirmed", L"confirm_btn", true},
    {"Cancelled", L"cancel_btn", false},
};

// Each instance takes its case's name, giving tests such as
// Logout/UserInfoWndTest.LogoutClearsTheUserOnlyWhenConfirmed/Confirmed.
INSTANTIATE_TEST_SUITE_P(Logout, UserInfoWndTest, ::testing::ValuesIn(kLogoutCases),
                         [](const ::testing::TestParamInfo<LogoutCase>& info) {
                             return info.param.name;
                         });

}  // namespace
