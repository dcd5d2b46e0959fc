// What the main window does with the account service and the signed-in user: the login log and
// the version check at start, the update prompt, and the head-image button.

#include <filesystem>
#include <ostream>
#include <string>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/file_version_info.h"
#include "app/text_util.h"
#include "kit/image/image_attribute.h"
#include "tests/ui/program_fixture.h"
#include "ui/main_wnd.h"

namespace {

// Runs the program through ProgramTest and checks how the main window deals with the account
// service and the signed-in user. One start must send exactly one login log and one version check.
// An update prompt must come for a newer version offered over https, and not for the same or an
// older version or a non-https address. Confirming the prompt opens the address, and declining
// opens nothing. The head-image button shows the user's picture when its file exists and the
// default otherwise, and a click on it opens the user-info window or the login window.
const wchar_t kDefaultHead[] = L"file='pelzorvin/pdf/default_headimg.svg'";

class MainWndAccountTest : public ProgramTest {};

TEST_F(MainWndAccountTest, StartSendsOneLoginLogAndOneVersionCheck) {
    // Settle lets the start's requests finish. Counting exactly one on each route catches a
    // repeated send as well as a missing one.
    RunProgram([&](ProgramRun& run) { run.Settle(); });
    EXPECT_EQ(ReceivedOn("log/login").size(), 1u);
    EXPECT_EQ(ReceivedOn("system/checkversion").size(), 1u);
}

// ---- the update prompt

struct VersionCase {
    const char* name;
    const char* serviceVersion;  // empty: the running version
    const char* url;
    const wchar_t* answer;  // the prompt's button; null when no prompt may come
    // When true, the run must end with exactly one web-URL shell request whose target is url; when
    // false, with none.
    bool opens;
    // The address the context holds by the time the prompt is answered; null: the service's.
    const wchar_t* addressAtPrompt = nullptr;
};

// Makes gtest print only the case name wherever a parameter appears in a test name or failure,
// instead of a dump of the struct's bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionPromptTest : public ProgramTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionPromptTest, PromptsOnlyForANewerVersionAndOpensItsAddressOnConfirmation) {
    const VersionCase& param = GetParam();
    // The running version is read from the test binary's own file version, so the same-version
    // case follows whatever version the build carries.
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create(GetModulePath()));
    const std::string running = WideToUtf8(info.FileVersion());
    service.SetLatestVersion(*param.serviceVersion ? param.serviceVersion : running, param.url);
    RunProgram([&](ProgramRun& run) {
        std::wstring prompt;
        if (param.answer != nullptr) {
            // The handler is registered before Settle because the prompt appears during start. It
            // records title and text joined by "|" and then presses the case's button.
            run.driver.OnNextModal([&](ui::Window& box) {
                prompt = TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText");
                if (param.addressAtPrompt != nullptr) {
                    // Replacing the held address while the box is still open makes the case check
                    // the address the context holds when the answer comes, not the one offered at
                    // start.
                    CAppContext::Instance().SetLatestVersion(L"9.1.0.0", param.addressAtPrompt);
                }
                run.driver.Click(box, param.answer);
            });
        }
        run.Settle();
        // A zero here means the registered answer was used, so the prompt came. The next check
        // means no box came without a handler. Together they tell the prompt and no-prompt cases
        // apart.
        EXPECT_EQ(run.driver.PendingModalAnswers(), 0u) << "the prompt came";
        EXPECT_EQ(run.driver.UnansweredModals(), 0u) << "no prompt";
        if (param.answer != nullptr) {
            EXPECT_EQ(prompt, L"新版本更新|发现新版本，是否更新");
        }
        if (param.opens) {
            ASSERT_EQ(run.driver.ShellRequests().size(), 1u);
            EXPECT_EQ(run.driver.ShellRequests()[0].kind, ui::ShellRequest::Kind::WebUrl);
            // The shell target is wide and the case's url is narrow, so the target is converted to
            // UTF-8 for the comparison.
            EXPECT_EQ(WideToUtf8(run.driver.ShellRequests()[0].target), param.url);
        } else {
            EXPECT_TRUE(run.driver.ShellRequests().empty());
        }
    });
}

const VersionCase kVersionCases[] = {
    {"SameVersionNoPrompt", "", "https://example.com/pelzorvin.deb", nullptr, false},
    {"OlderVersionNoPrompt", "0.9.0.0", "https://example.com/pelzorvin.deb", nullptr, false},
    {"NewerConfirmedOpensTheAddress", "9.1.0.0", "https://example.com/pelzorvin-9.1.deb",
     L"confirm_btn", true},
    {"NewerDeclinedOpensNothing", "9.1.0.0", "https://example.com/pelzorvin-9.1.deb", L"cancel_btn",
     false},
    {"NewerWithoutWebAddressNoPrompt", "9.1.0.0", "file:///etc/passwd", nullptr, false},
    {"NewerOverPlainHttpNoPrompt", "9.1.0.0", "http://example.com/pelzorvin-9.1.deb", nullptr, false},
    // However a plain-http address came to be held, the window does not open it.
    {"PlainHttpAddressAtThePromptIsNotOpened", "9.1.0.0", "https://example.com/pelzorvin-9.1.deb", L"confirm_btn",
     false, L"http://example.com/pelzorvin-9.1.deb"},
};

// Each case's name becomes the test's suffix, so the names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Versions, VersionPromptTest, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return info.param.name;
                         });

// ---- the head image

struct HeadCase {
    const char* name;
    bool signedIn;
    bool headFile;
    bool showsHead;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadImageTest : public ProgramTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(HeadImageTest, ShowsTheUsersPictureOnlyWhenItExists) {
    const HeadCase& param = GetParam();
    if (param.signedIn) {
        StartSignedIn("oPz-head-0003", "头像", true);
        if (!param.headFile) {
            // Deleting the user's head file after the signed-in start gives a user whose picture
            // is missing.
            std::filesystem::remove(HeadImageOf("oPz-head-0003"));
        }
    }
    RunProgram([&](ProgramRun& run) {
        const std::wstring picture = PictureOf(run.main, L"head_img_btn");
        if (param.showsHead) {
            EXPECT_EQ(picture,
                      L"file=" + ui::QuoteImageValue(HeadImageOf("oPz-head-0003").wstring()));
            // A non-empty background rect shows the image was actually loaded from the quoted
            // path, not just assigned.
            EXPECT_FALSE(run.main.FindControl(L"head_img_btn")->GetBkImageRect().IsEmpty())
                << "the picture is found although its path has an apostrophe";
        } else {
            // Without a user picture the button keeps kDefaultHead.
            EXPECT_EQ(picture, kDefaultHead);
        }
        // The button opens the user-info window for a user, else the login window.
        std::wstring opened;
        // The opened window is closed right after its title is read, so the click returns and the
        // title can be compared.
        run.driver.OnNextModal([&](ui::Window& window) {
            opened = window.GetText();
            window.Close();
        });
        ASSERT_TRUE(run.driver.Click(run.main, L"head_img_btn"));
        EXPECT_EQ(opened, param.signedIn ? L"登录信息" : L"微信扫码登录");
    });
}

const HeadCase kHeadCases[] = {
    {"SignedOutDefault", false, false, false},
    {"SignedInWithPicture", true, true, true},
    {"SignedInPictureMissingDefault", true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Heads, HeadImageTest, ::testing::ValuesIn(kHeadCases),
                         [](const ::testing::TestParamInfo<HeadCase>& info) {
                             return info.param.name;
                         });

}  // namespace
