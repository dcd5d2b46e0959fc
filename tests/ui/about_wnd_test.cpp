// The about window: its title, the version exactly as the application context holds it, and the
// home-page link handed to the browser.

#include <string>

#include "app/app_context.h"
#include "app/deploy_settings.h"
#include "kit/host/shell_service.h"
#include "tests/ui/program_fixture.h"
#include "ui/main_wnd.h"

namespace {

// Fixture with nothing of its own; each test drives the running program through ProgramTest's
// RunProgram.
class AboutWndTest : public ProgramTest {};

TEST_F(AboutWndTest, ShowsTheVersionAndOpensTheHomePage) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        std::wstring title, version, link;
        // The handler is registered before the about button is clicked, because the about window
        // opens as a modal. The handler reads its texts, follows the link and closes it, so the
        // strings below are only filled after the click returns.
        run.driver.OnNextModal([&](ui::Window& window) {
            title = window.GetText();
            version = TextOf(window, L"ver_lbl");
            link = TextOf(window, L"homepage_link");
            run.driver.Click(window, L"homepage_link");
            run.driver.Click(window, L"close_btn");
        });
        ASSERT_TRUE(run.driver.Click(run.main, L"about_btn"));
        EXPECT_EQ(title, L"关于 " + CurrentDeploySettings().mainTitle);
        EXPECT_FALSE(version.empty());
        EXPECT_EQ(version, CAppContext::Instance().version);
        ASSERT_TRUE(ui::IsWebUrl(link));
        // The link click hands exactly one request to the shell, and its target is the link's own
        // text.
        ASSERT_EQ(run.driver.ShellRequests().size(), 1u);
        EXPECT_EQ(run.driver.ShellRequests()[0].target, link);
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });
}

}  // namespace
