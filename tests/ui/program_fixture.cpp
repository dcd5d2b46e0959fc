/*
 * Supports the whole-program UI tests. ProgramTest's SetUp points proxies and the config folder
 * into the temporary folder, sets the data folder and starts the local service, with deploy
 * settings aimed at it; StartSignedIn then writes conf.dat under that data folder, so it must
 * follow SetUp and come before RunProgram. RunProgram starts the program's real main thread and
 * queues the scenario on it, handing it a ProgramRun with a test driver and the main window, whose
 * helpers find and click cards, drop files, answer message boxes and run pending misc-thread work.
 * After the run, ReceivedOn and OperationLogs read what the service received, and TearDown stops
 * the service and resets the deploy settings.
 */
#include "tests/ui/program_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_context.h"
#include "app/deploy_settings.h"
#include "app/main_thread.h"
#include "app/md5.h"
#include "app/text_util.h"
#include "app/thread_ids.h"
#include "kit/control/label.h"
#include "kit/host/host_application.h"
#include "kit/thread/thread_manager.h"
#include "tests/app/test_context.h"
#include "tests/ui/host_fixture.h"
#include "ui/base_wnd.h"
#include "ui/card_item_ui.h"
#include "ui/card_layout_ui.h"
#include "ui/main_wnd.h"

namespace {

// The service and the program's deploy settings share this secret, so the program's signed
// requests are accepted.
const char kSecret[] = "ui-program-tests-0123456789abcdef";

// Gives the lowercase-hex MD5 used to name each user's folder from the open id.
std::string Md5Of(const std::string& text) {
    Md5 md5;
    md5.Update(text);
    return md5.HexDigest();
}

}  // namespace

// ---- helpers

WorkerGate::WorkerGate() : state(std::make_shared<State>()) {
    // Blocks the misc thread until Open is called, so later work posted there waits behind it; the
    // shared state is captured by value, so the task keeps it alive even if the gate is destroyed
    // first.
    ui::ThreadManager::PostTask(kMiscThread, [state = state] {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->open; });
    });
}

void WorkerGate::Open() {
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // The flag is set under the lock before notifying, so the waiting predicate cannot miss
        // it.
        state->open = true;
    }
    state->changed.notify_all();
}

// Polls every 2 ms without pumping events, so the condition must be made true by another thread;
// returns false once the deadline has passed.
bool WaitWithoutEvents(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::wstring PictureOf(ui::Window& window, const std::wstring& name) {
    const ui::Control* control = window.FindControl(name);
    return control != nullptr ? control->GetBkImage() : L"<missing>";
}

std::wstring TextOf(ui::Window& window, const std::wstring& name) {
    auto* label = dynamic_cast<ui::Label*>(window.FindControl(name));
    return label != nullptr ? label->GetText() : L"<missing>";
}

// ---- the run

void ProgramRun::Settle() {
    // Runs only the tasks pending for kMiscThread through the driver.
    driver.RunPendingTasks({kMiscThread});
}

CCardItemUI* ProgramRun::Card(int id) const {
    CCardLayoutUI* grid = main.GetCardLayout();
    for (size_t i = 0; grid != nullptr && i < grid->GetItemCount(); ++i) {
        auto* card = dynamic_cast<CCardItemUI*>(grid->GetItemAt(i));
        // Cards are found by their info's id, not by their position in the grid.
        if (card != nullptr && card->GetCardInfo().id == id) {
            return card;
        }
    }
    return nullptr;
}

bool ProgramRun::ClickCard(int id) {
    const CCardItemUI* card = Card(id);
    // An empty rect means the card is not laid out, so a click at its centre would hit nothing.
    if (card == nullptr || card->GetRect().IsEmpty()) {
        return false;
    }
    const ui::UiRect& r = card->GetRect();
    return driver.ClickAt(main, {r.left + r.Width() / 2, r.top + r.Height() / 2});
}

CBaseWnd* ProgramRun::OpenToolWindow(int id) {
    Settle();
    return ClickCard(id) ? ToolWindow(id) : nullptr;
}

bool ProgramRun::DropOn(ui::Window& window, const std::wstring& target, const std::vector<std::wstring>& paths) {
    ui::UiPoint centre;
    // The drop happens only when the target control is found, at its centre.
    return driver.CentreOf(window, target, centre) && driver.DropFiles(window, paths, centre);
}

void ProgramRun::RecordNextBox(std::vector<std::wstring>& into, const std::wstring& button) {
    // The vector is captured by reference, so it must outlive the modal box; the button name is
    // copied.
    driver.OnNextModal([this, &into, button](ui::Window& box) {
        into.push_back(TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText"));
        driver.Click(box, button);
    });
}

CBaseWnd* ProgramRun::ToolWindow(int id) const {
    return main.GetCardLayout() != nullptr ? main.GetCardLayout()->GetToolWindow(id) : nullptr;
}

void ProgramRun::Advance(int64_t totalMs, int64_t stepMs) {
    // The last step is shortened, so 250 ms in steps of 100 advances 100, 100 and 50, settling
    // after each.
    for (int64_t done = 0; done < totalMs; done += stepMs) {
        driver.AdvanceClock(std::min(stepMs, totalMs - done));
        Settle();
    }
}

// ---- the fixture

void ProgramTest::SetUp() {
    // The stand-in is on loopback; a proxy from the environment must not sit in between.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // The program's config lands in the temporary folder instead of the user's own.
    setenv("XDG_CONFIG_HOME", temp.Path("config").c_str(), 1);
    // An apostrophe in the data folder reaches every picture path the program builds from it.
    dataFolder = temp.Path("Tom's data");

    RestartService(DefaultOptions());
}

void ProgramTest::TearDown() {
    service.Stop();
    // Default deploy settings are restored so no later test is aimed at the stopped service.
    OverrideDeploySettings(DeploySettings());
}

standin::StandInOptions ProgramTest::DefaultOptions() const {
    standin::StandInOptions options;
    options.secret = kSecret;
    options.folder = temp.Path("service").string();
    return options;
}

void ProgramTest::RestartService(const standin::StandInOptions& options) {
    // Any running service is stopped first, so the same fixture can restart it with other options;
    // the settings then use its URL and CA file.
    service.Stop();
    std::filesystem::create_directories(options.folder);
    ASSERT_TRUE(service.Start(options));
    DeploySettings settings;
    settings.serviceBaseUrl = service.BaseUrl();
    settings.signSecret = kSecret;
    settings.caBundle = service.CaPath();
    OverrideDeploySettings(settings);
}

int ProgramTest::RunProgram(const std::function<void(ProgramRun& run)>& scenario) {
    ui::HostApplication::EnsureApplication();
    MainThreadOptions options;
    AppContextEnvironment environment = TestEnvironment(dataFolder.wstring());
    // Curl is set up so the program's requests can reach the local service.
    environment.initCurl = true;
    options.environment = environment;
    options.resources = SourceResources();
    // The scenario is captured by reference; this holds because RunMainThread runs the program to
    // its end within this call.
    options.makeMainWindow = [&scenario] {
        // Queued before anything the window posts while it starts, so the driver is in place
        // before a task of the program can open a modal window.
        ui::ThreadManager::PostTask(kMainThread, [&scenario] {
            CMainWnd* main = GetMainWnd();
            if (main == nullptr) {
                ADD_FAILURE() << "the program did not show its main window";
                return;
            }
            {
                // The driver and the run live only in this block, so they are gone before the main
                // window is closed.
                ui::TestDriver driver;
                ProgramRun run{driver, *main};
                scenario(run);
                run.Settle();
            }
            // Fetched again because the scenario may already have closed the main window.
            if (CMainWnd* left = GetMainWnd()) {
                left->Close();
            }
        });
        return new CMainWnd();
    };
    return RunMainThread(std::move(options));
}

void ProgramTest::StartSignedIn(const std::string& openId, const std::string& userName,
                                bool withHeadImage) {
    const std::string dirName = Md5Of(openId);
    std::string userImage;
    if (withHeadImage) {
        const std::filesystem::path head = HeadImageOf(openId);
        std::filesystem::create_directories(head.parent_path());
        std::filesystem::copy_file(std::filesystem::path(PZ_SOURCE_DIR) /
                                       "resources/themes/default/pelzorvin/misc/qrcode_failed.png",
                                   head, std::filesystem::copy_options::overwrite_existing);
        // Stored relative to the user folder, as the MD5 of the open id followed by /head.jpg.
        userImage = dirName + "/head.jpg";
    }
    std::filesystem::create_directories(dataFolder);
    // Lines end in CRLF in key = value form, which is what ConfigValue reads back.
    std::ofstream(dataFolder / "conf.dat", std::ios::binary)
        << "[user]\r\ntoken = " << openId << "\r\nuserName = " << userName
        << "\r\nuserImage = " << userImage << "\r\n";
}

std::filesystem::path ProgramTest::HeadImageOf(const std::string& openId) const {
    return dataFolder / "user" / Md5Of(openId) / "head.jpg";
}

std::string ProgramTest::ConfigValue(const std::string& key) const {
    const std::string text = TempFolder::Read(dataFolder / "conf.dat");
    const std::string prefix = key + " = ";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        // Skips the two CRLF bytes; for "token = a\r\nuserName = b" and key userName, the second
        // line is found and "b" returned, or "<missing>" when no line matches.
        start = end + 2;
    }
    return "<missing>";
}

std::vector<standin::ReceivedRequest> ProgramTest::ReceivedOn(
    const std::string& servicePath) const {
    return service.ReceivedOn("/pelzorvin/" + servicePath);
}

std::vector<std::string> ProgramTest::OperationLogs() const {
    std::vector<std::string> logs;
    for (const standin::ReceivedRequest& request : ReceivedOn("log/operation")) {
        // Each log becomes action/type/count; a number is dumped, so a fileCount of 1 reads "1".
        logs.push_back(JsonMember(request.body, "logAction") + "/" +
                       JsonMember(request.body, "logType") + "/" +
                       JsonMember(request.body, "fileCount"));
    }
    return logs;
}

std::string JsonMember(const std::string& body, const std::string& name) {
    // Parsed without exceptions: a body that is not JSON, or not an object, or lacks the member,
    // gives an empty string.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains(name)) {
        return {};
    }
    const nlohmann::json& value = json.at(name);
    return value.is_string() ? value.get<std::string>() : value.dump();
}
