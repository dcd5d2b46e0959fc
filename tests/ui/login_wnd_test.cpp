// The QR sign-in window against the account-service stand-in: the code, the polls 3 s apart on
// the test clock, expiry after 3 minutes, refreshing, a failed fetch, closing with work queued,
// and a sign-in that completes while the window closes.

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "kit/control/button.h"
#include "tests/ui/program_fixture.h"
#include "ui/base_wnd.h"
#include "ui/login_wnd.h"
#include "ui/main_wnd.h"

namespace {

// Exact texts the message boxes must carry: the first is the warning for a refresh while a code is
// loading, the second the failure text.
const wchar_t kLoadingText[] = L"正在加载登录二维码，请不要重复点击";
const wchar_t kFailedText[] = L"二维码加载失败，请点击刷新，重新加载";

class LoginWndTest : public ProgramTest {
protected:
    // Clicks the head-image button of a signed-out program and hands the login window to
    // `answer`; the window is closed afterwards when `answer` left it open.
    void RunLogin(ProgramRun& run, const std::function<void(CLoginWnd& login)>& answer) {
        run.driver.OnNextModal([&](ui::Window& window) {
            // Taken before `answer` runs, since `answer` may close and destroy the window; the
            // flag lets the check below avoid touching a destroyed window or closing one twice.
            const std::weak_ptr<ui::WeakFlag> alive = window.GetWeakFlag();
            if (auto* login = dynamic_cast<CLoginWnd*>(&window)) {
                answer(*login);
            } else {
                ADD_FAILURE() << "not the login window";
            }
            if (!alive.expired() && !window.IsClosing()) {
                window.Close();
            }
        });
        // The click opens the login window modally, so the callback above runs before Click
        // returns.
        EXPECT_TRUE(run.driver.Click(run.main, L"head_img_btn"));
    }

    // Runs the program and the login window until its first code is on show, then `body`.
    void WithCodeShown(const std::function<void(ProgramRun& run, CLoginWnd& login)>& body) {
        // The first Settle lets the program finish starting; the one inside lets the first QR
        // fetch finish. A failed ASSERT only leaves the lambda, so `body` is then skipped.
        RunProgram([&](ProgramRun& run) {
            run.Settle();
            RunLogin(run, [&](CLoginWnd& login) {
                run.Settle();
                ASSERT_EQ(login.GetQrState(), CLoginWnd::kShown);
                body(run, login);
            });
        });
    }

    size_t QrFetches() const { return ReceivedOn("login/qrcode").size(); }
    size_t Polls() const { return ReceivedOn("login/status").size(); }
    // The state token each poll carried, in order.
    std::vector<std::string> PolledTokens() const {
        std::vector<std::string> tokens;
        for (const standin::ReceivedRequest& request : ReceivedOn("login/status")) {
            tokens.push_back(JsonMember(request.body, "state"));
        }
        return tokens;
    }
    // The state token of the n-th QR request (0-based), from its query.
    std::string FetchedToken(size_t n) const {
        const std::vector<standin::ReceivedRequest> fetches = ReceivedOn("login/qrcode");
        if (n >= fetches.size()) return "<none>";
        const std::string& query = fetches[n].query;
        const size_t start = query.find("state=");
        if (start == std::string::npos) return "<none>";
        const size_t end = query.find('&', start);
        return query.substr(start + 6,
                            end == std::string::npos ? std::string::npos : end - start - 6);
    }

    void NeverConfirm() {
        standin::StandInOptions options = DefaultOptions();
        // So many polls are needed that no test ever sees a confirmation, and the code stays on
        // show until it expires.
        options.pollsBeforeLogin = 100000;
        RestartService(options);
    }
};

// An answer with the given HTTP status and an empty JSON object, for scripting failed requests.
standin::ScriptedAnswer Failure(int status) {
    standin::ScriptedAnswer answer;
    answer.status = status;
    answer.body = "{}";
    return answer;
}

bool Shows(ui::Window& window, const std::wstring& picture) {
    return PictureOf(window, L"img_ctrl").find(picture) != std::wstring::npos;
}

TEST_F(LoginWndTest, CodeExpiresAfterThreeMinutesAndOnlyThenTheClickFetchesANewOne) {
    NeverConfirm();
    WithCodeShown([&](ProgramRun& run, CLoginWnd& login) {
        EXPECT_TRUE(Shows(login, L"cache/download/"));
        EXPECT_FALSE(login.FindControl(L"img_ctrl")->GetBkImageRect().IsEmpty())
            << "the code's picture is found although the data folder has an apostrophe";
        // A code on show ignores clicks, so the fetch count stays at 1.
        ASSERT_TRUE(run.driver.Click(login, L"img_ctrl"));
        run.Settle();
        EXPECT_EQ(QrFetches(), 1u) << "a click on a code on show does nothing";

        // A poll every 3 s, each carrying the code's token.
        run.Advance(177000, CLoginWnd::kPollIntervalMs);
        // 177000 ms gives 59 polls, at 3000 through 177000; 2999 ms more reach 179999 ms, one
        // short of 3 minutes, so the code is still on show and no 60th poll has gone out.
        run.driver.AdvanceClock(2999);
        run.Settle();
        EXPECT_EQ(login.GetQrState(), CLoginWnd::kShown);
        EXPECT_EQ(Polls(), 59u);
        EXPECT_EQ(PolledTokens(), std::vector<std::string>(59, login.GetStateToken()));
        EXPECT_EQ(login.GetStateToken(), FetchedToken(0));

        // The last millisecond reaches 180000 ms: the code expires instead of being polled, and
        // the count stays 59.
        run.driver.AdvanceClock(1);
        run.Settle();
        EXPECT_EQ(login.GetQrState(), CLoginWnd::kExpired);
        EXPECT_TRUE(Shows(login, L"qrcode_expired.jpg"));
        EXPECT_EQ(TextOf(login, L"hint_lbl"), L"二维码已失效，请点击刷新");
        // Twenty polls would fall in these 60 s if polling had gone on.
        run.Advance(60000, CLoginWnd::kPollIntervalMs);
        EXPECT_EQ(Polls(), 59u) << "no poll after the code expired";

        // Only the expired picture takes a click as a refetch; the new token comes from the second
        // request, and the next poll, one interval later, carries it.
        ASSERT_TRUE(run.driver.Click(login, L"img_ctrl"));
        run.Settle();
        EXPECT_EQ(QrFetches(), 2u);
        EXPECT_EQ(login.GetQrState(), CLoginWnd::kShown);
        EXPECT_EQ(login.GetStateToken(), FetchedToken(1));
        run.Advance(CLoginWnd::kPollIntervalMs, CLoginWnd::kPollIntervalMs);
        EXPECT_EQ(Polls(), 60u);
        EXPECT_EQ(PolledTokens().back(), FetchedToken(1));
        EXPECT_FALSE(CAppContext::Instance().IsSignedIn());
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });
}

TEST_F(LoginWndTest, RefreshWhileLoadingAsksFirstAndOnlyTheLatestFetchIsShown) {
    // The first fetch fails; as a second one was asked for meanwhile, nobody is told.
    NeverConfirm();
    // Only the first QR request fails, with status 500; the second gets the normal answer.
    service.Script("/pelzorvin/login/qrcode", Failure(500), 1);
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        std::vector<std::wstring> boxes;
        // The gate is created before the window opens, so the first fetch is still pending and the
        // window stays in kLoading until Open.
        WorkerGate gate;
        RunLogin(run, [&](CLoginWnd& login) {
            EXPECT_EQ(login.GetQrState(), CLoginWnd::kLoading);
            EXPECT_TRUE(Shows(login, L"loading.png"));
            // Answers the box that the refresh click raises while loading, confirming the refresh.
            run.driver.OnNextModal([&](ui::Window& box) {
                boxes.push_back(TextOf(box, L"MessageText"));
                run.driver.Click(box, L"confirm_btn");
            });
            ASSERT_TRUE(run.driver.Click(login, L"refresh_btn"));
            EXPECT_EQ(login.GetQrState(), CLoginWnd::kLoading);
            gate.Open();
            run.Settle();
            // Both fetches have now run: the failed older one is dropped silently, and the code
            // shown is from request 1.
            EXPECT_EQ(QrFetches(), 2u);
            EXPECT_EQ(login.GetQrState(), CLoginWnd::kShown);
            EXPECT_EQ(login.GetStateToken(), FetchedToken(1));
            EXPECT_TRUE(Shows(login, L"cache/download/"));
        });
        EXPECT_EQ(boxes, std::vector<std::wstring>{kLoadingText});
        EXPECT_EQ(run.driver.UnansweredModals(), 0u) << "no failure box for the older fetch";
    });
}

TEST_F(LoginWndTest, RefreshStopsPollingTheReplacedCode) {
    NeverConfirm();
    WithCodeShown([&](ProgramRun& run, CLoginWnd& login) {
        const std::string first = login.GetStateToken();
        {
            // The new code is still on its way when the old one's poll would be due.
            WorkerGate gate;
            ASSERT_TRUE(run.driver.Click(login, L"refresh_btn"));
            run.driver.AdvanceClock(CLoginWnd::kPollIntervalMs);
        }
        run.Settle();
        ASSERT_EQ(login.GetQrState(), CLoginWnd::kShown);
        const std::string second = login.GetStateToken();
        EXPECT_NE(second, first);
        // Zero means the poll due for the replaced code was never sent.
        EXPECT_EQ(Polls(), 0u);
        // 30 s in steps of 1000 ms: one poll every 3 s makes 10, all with the new token.
        run.Advance(30000, 1000);
        EXPECT_EQ(PolledTokens(), std::vector<std::string>(10, second))
            << "one poll every 3 s, for the new code";
    });
}

TEST_F(LoginWndTest, AFailedFetchShowsTheFailurePictureAndRefreshTriesAgain) {
    // The first fetch fails with 503, so the failure state is reached without polling.
    service.Script("/pelzorvin/login/qrcode", Failure(503), 1);
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        std::vector<std::wstring> boxes;
        RunLogin(run, [&](CLoginWnd& login) {
            // Registered before Settle, because the failure box opens when the fetch result
            // arrives.
            run.driver.OnNextModal([&](ui::Window& box) {
                boxes.push_back(TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText"));
                run.driver.Click(box, L"confirm_btn");
            });
            run.Settle();
            EXPECT_EQ(login.GetQrState(), CLoginWnd::kFailed);
            EXPECT_TRUE(Shows(login, L"qrcode_failed.png")) << "not the loading animation";
            ASSERT_TRUE(run.driver.Click(login, L"img_ctrl"));
            run.Settle();
            EXPECT_EQ(QrFetches(), 1u) << "a click on the failure picture does nothing";
            // 9000 ms would hold three polls if a failed code were polled.
            run.Advance(9000, CLoginWnd::kPollIntervalMs);
            EXPECT_EQ(Polls(), 0u);

            ASSERT_TRUE(run.driver.Click(login, L"refresh_btn"));
            run.Settle();
            EXPECT_EQ(QrFetches(), 2u);
            EXPECT_EQ(login.GetQrState(), CLoginWnd::kShown);
            EXPECT_TRUE(Shows(login, L"cache/download/"));
        });
        EXPECT_EQ(boxes, std::vector<std::wstring>{std::wstring(L"微信扫码登录|") + kFailedText});
    });
}

TEST_F(LoginWndTest, ClosingWithTheFetchQueuedMeansItNeverRuns) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        {
            // The gate keeps the fetch queued while the window is closed; only after the block
            // ends and Settle runs could it start, and no QR request reaches the service.
            WorkerGate gate;
            RunLogin(run, [&](CLoginWnd& login) {
                EXPECT_EQ(login.GetQrState(), CLoginWnd::kLoading);
                EXPECT_TRUE(run.driver.Click(login, L"close_btn"));
            });
        }
        run.Settle();
        EXPECT_EQ(QrFetches(), 0u);
        EXPECT_FALSE(CAppContext::Instance().IsSignedIn());
    });
}

TEST_F(LoginWndTest, ASignInThatCompletesAsTheWindowClosesStillReachesTheMainWindow) {
    // The service confirms at the first poll, but its answer is held back until the user has
    // closed the window while the poll runs.
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        standin::ScriptedAnswer confirmation;
        // Code 1 with a user whose openid becomes the saved token and whose head image is served
        // by the same service.
        confirmation.body = R"({"code":1,"message":"","items":{"user":{"openid":"oPz-late-0001",)"
                            R"("nickname":"晚到的用户","headimgurl":")" +
                            service.HeadImageUrl() + R"("}}})";
        // A held answer is only sent once ReleaseHeld is called, so the reply comes after the
        // window is closed.
        confirmation.held = true;
        service.Script("/pelzorvin/login/status", confirmation, 1);
        run.driver.OnNextModal([&](ui::Window& window) {
            run.Settle();
            run.driver.AdvanceClock(CLoginWnd::kPollIntervalMs);
            // Waits until the poll has reached the service, so the window closes while that poll
            // is still unanswered.
            EXPECT_TRUE(WaitWithoutEvents([&] { return Polls() == 1; }));
            window.Close();
        });
        ASSERT_TRUE(run.ClickCard(2));
        // ClickCard returns once the login window is closed; with nobody signed in then, no tool
        // window opens.
        EXPECT_EQ(run.ToolWindow(2), nullptr) << "nobody was signed in when the window closed";
        // The head button still shows the default picture until the late reply is handled.
        EXPECT_EQ(PictureOf(run.main, L"head_img_btn"),
                  L"file='pelzorvin/pdf/default_headimg.svg'");

        // The late reply is handled after the window is gone: sign-in completes, the head image is
        // fetched and the token is written to the settings.
        service.ReleaseHeld();
        run.Settle();
        ASSERT_TRUE(CAppContext::Instance().IsSignedIn());
        EXPECT_NE(PictureOf(run.main, L"head_img_btn").find(L"head.jpg"), std::wstring::npos);
        EXPECT_EQ(ConfigValue("token"), "oPz-late-0001");

        // Signed in now: the card opens its tool without asking again.
        ASSERT_TRUE(run.ClickCard(2));
        EXPECT_NE(run.ToolWindow(2), nullptr);
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });
}

}  // namespace
