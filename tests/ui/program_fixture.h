#pragma once
// Runs the whole program in a test: MainThread with the real main window on the offscreen Qt
// host, the worker thread, an account-service stand-in in this process and a data folder in a
// temporary folder (never the real home). A scenario runs on the UI thread once the main window
// is shown and acts like the user through ui::TestDriver; the main window is closed after it.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/host/test_driver.h"
#include "tests/app/temp_folder.h"
#include "tools/account-service/account_service.h"

class CBaseWnd;
class CCardItemUI;
class CMainWnd;

// What a scenario works with.
struct ProgramRun {
    ui::TestDriver& driver;
    CMainWnd& main;

    // Runs what both threads have queued, and what that posts, until nothing new happens.
    void Settle();
    // The card of that id in the main window's grid, or null.
    CCardItemUI* Card(int id) const;
    // Clicks the card like the user (false when it is not on show).
    bool ClickCard(int id);
    // The open tool window of the card, or null.
    CBaseWnd* ToolWindow(int id) const;
    // Settles, clicks the card and gives its tool window (null when none opened).
    CBaseWnd* OpenToolWindow(int id);
    // Drops files onto the middle of the control named `target`, as the user drags them there.
    bool DropOn(ui::Window& window, const std::wstring& target, const std::vector<std::wstring>& paths);
    // Advances the timer clock in steps of `stepMs`, settling after each.
    void Advance(int64_t totalMs, int64_t stepMs);
    // The next message box is recorded in `into` as "title|text" and closed with `button`.
    void RecordNextBox(std::vector<std::wstring>& into, const std::wstring& button = L"confirm_btn");
};

// Holds the worker thread in a task until Open (or the gate's end), so that work posted
// meanwhile waits in its queue behind it.
class WorkerGate {
public:
    WorkerGate();
    ~WorkerGate() { Open(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;
    void Open();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state;
};

// Waits for `condition` without handling the UI thread's events (its posted tasks stay queued);
// false after `timeoutMs`.
bool WaitWithoutEvents(const std::function<bool()>& condition, int timeoutMs = 5000);

// The background picture of a control ("<missing>" without the control).
std::wstring PictureOf(ui::Window& window, const std::wstring& name);
// The text of a label-like control ("<missing>" without it).
std::wstring TextOf(ui::Window& window, const std::wstring& name);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program with `scenario` and returns its exit code.
    int RunProgram(const std::function<void(ProgramRun& run)>& scenario);

    // Restarts the stand-in (after changing its options); the program follows it.
    void RestartService(const standin::StandInOptions& options);
    standin::StandInOptions DefaultOptions() const;

    // Makes the next run start with this user signed in ("conf.dat" as an earlier run wrote it);
    // with `withHeadImage` a head image is put in the user's folder.
    void StartSignedIn(const std::string& openId, const std::string& userName, bool withHeadImage);
    // The user folder's head image of `openId` (it need not exist).
    std::filesystem::path HeadImageOf(const std::string& openId) const;
    // The key's value in section "user" of "conf.dat"; "<missing>" when the key is absent.
    std::string ConfigValue(const std::string& key) const;

    // Requests the stand-in received on a path below "/pelzorvin/" ("login/status").
    std::vector<standin::ReceivedRequest> ReceivedOn(const std::string& servicePath) const;
    // Operation logs the stand-in received as "action/type/fileCount" texts, in order.
    std::vector<std::string> OperationLogs() const;

    TempFolder temp;
    std::filesystem::path dataFolder;
    standin::AccountServiceStandIn service;
};

// The value of a JSON member in a request body (string or number, as text); empty when absent.
std::string JsonMember(const std::string& body, const std::string& name);
