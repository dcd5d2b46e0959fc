// The program's start and end: the order of start-up and clean-up seen from their effects, the
// worker's tasks at start and at close, the exit code, and start-up failures the user is told of.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/main_thread.h"
#include "app/thread_ids.h"
#include "kit/host/host_application.h"
#include "kit/thread/thread_manager.h"
#include "tests/app/test_context.h"
#include "tests/ui/host_fixture.h"
#include "ui/main_wnd.h"

namespace {

// The real main window, reporting the state of the program when it is destroyed.
class ObservedMainWnd : public CMainWnd {
public:
    std::function<void()> onDestroyed;

protected:
    void OnWindowDestroyed() override
    {
        if (onDestroyed) onDestroyed();
        CMainWnd::OnWindowDestroyed();
    }
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTemporaryFolders(temp);
        ui::HostApplication::EnsureApplication();
        driver = std::make_unique<ui::TestDriver>();
    }
    void TearDown() override { driver.reset(); }

    MainThreadOptions Options()
    {
        MainThreadOptions options;
        options.environment = TestEnvironment(temp.Wide("data"));
        options.resources = SourceResources();
        return options;
    }

    TempFolder temp;
    std::unique_ptr<ui::TestDriver> driver;
};

struct CloseCase {
    const char* name;
    std::function<void(ui::TestDriver& driver, ui::Window& main)> close;
};

// Test names show the row's name, not its bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class StartupCloseTest : public StartupTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(StartupCloseTest, StartsInOrderEndsInOrderAndExitsWithZero)
{
    struct {
        bool contextReady = false;
        bool workerRegistered = false;
        bool kitStarted = false;
    } atWindow;
    std::atomic<bool> workerTaskRan{false};
    std::atomic<bool> workerSawContext{false};
    bool shownWhenLoopRan = false;
    bool pointerClearedAtDestroy = false;
    bool workerStillRegisteredAtDestroy = false;

    MainThreadOptions options = Options();
    options.makeMainWindow = [&]() -> ui::WindowImplBase* {
        // Step by step before the window: context, worker, kit.
        atWindow.contextReady = CAppContext::Instance().dataFolder == temp.Wide("data");
        atWindow.workerRegistered = ui::ThreadManager::IsThreadRegistered(kMiscThread);
        atWindow.kitStarted = ui::GlobalManager::Instance().Resources().HasReader();
        ui::ThreadManager::PostTask(kMiscThread, [&] {
            workerSawContext = !CAppContext::Instance().dataFolder.empty();
            workerTaskRan = true;
        });
        auto* window = new ObservedMainWnd();
        window->onDestroyed = [&] {
            pointerClearedAtDestroy = GetMainWindow() == nullptr;
            workerStillRegisteredAtDestroy = ui::ThreadManager::IsThreadRegistered(kMiscThread);
        };
        // Runs once the loop does, like the user's first action.
        ui::ThreadManager::PostTask(kMainThread, [&, window] {
            shownWhenLoopRan = GetMainWindow() == window && window->IsShown();
            driver->RunPendingTasks({kMiscThread});
            GetParam().close(*driver, *window);
        });
        return window;
    };

    EXPECT_EQ(RunMainThread(options), 0);

    EXPECT_TRUE(atWindow.contextReady);
    EXPECT_TRUE(atWindow.workerRegistered);
    EXPECT_TRUE(atWindow.kitStarted);
    EXPECT_TRUE(workerTaskRan);
    EXPECT_TRUE(workerSawContext);
    EXPECT_TRUE(shownWhenLoopRan);
    EXPECT_TRUE(pointerClearedAtDestroy);
    EXPECT_TRUE(workerStillRegisteredAtDestroy);
    // Clean-up: kit shut down, worker stopped, pointer null, no window left.
    EXPECT_FALSE(ui::GlobalManager::Instance().Resources().HasReader());
    EXPECT_FALSE(ui::ThreadManager::IsThreadRegistered(kMiscThread));
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_TRUE(driver->Windows().empty());
    EXPECT_TRUE(driver->PlainNotices().empty());
}

const CloseCase kCloseCases[] = {
    {"close_button_confirmed",
     [](ui::TestDriver& d, ui::Window& main) {
         d.AnswerNextModal(L"confirm_btn");
         d.Click(main, L"custom_close_btn");
     }},
    {"closed_by_the_desktop", [](ui::TestDriver& d, ui::Window& main) { d.CloseFromDesktop(main); }},
};

INSTANTIATE_TEST_SUITE_P(Startup, StartupCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ClosingWhileTheWorkerRunsLetsItsTaskFinishAndDropsQueuedOnes)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> queuedRan{false};
    MainThreadOptions options = Options();
    options.makeMainWindow = [&]() -> ui::WindowImplBase* {
        auto* window = new CMainWnd();
        ui::ThreadManager::PostTask(kMainThread, [&, window] {
            ui::ThreadManager::PostTask(kMiscThread, [&] {
                started = true;
                // Busy until the UI thread has begun stopping the worker. The bound only keeps a
                // broken stop from hanging the test; a loaded machine can take seconds to get there.
                for (int i = 0; i < 120000 && ui::ThreadManager::IsThreadRegistered(kMiscThread); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                finished = true;
            });
            ui::ThreadManager::PostTask(kMiscThread, [&] { queuedRan = true; });
            driver->WaitUntil([&] { return started.load(); });
            driver->CloseFromDesktop(*window);
        });
        return window;
    };
    EXPECT_EQ(RunMainThread(options), 0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedRan);
}

struct FailureCase {
    const char* name;
    // Breaks what start-up needs.
    std::function<void(TempFolder& temp, MainThreadOptions& options)> spoil;
    const wchar_t* told;  // part of the notice
};

// Test names show the row's name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, TellsTheUserAndEndsWithANonZeroCode)
{
    MainThreadOptions options = Options();
    GetParam().spoil(temp, options);
    bool windowMade = false;
    options.makeMainWindow = [&]() -> ui::WindowImplBase* {
        windowMade = true;
        return new CMainWnd();
    };
    EXPECT_NE(RunMainThread(options), 0);
    EXPECT_FALSE(windowMade);
    ASSERT_EQ(driver->PlainNotices().size(), 1u);
    EXPECT_NE(driver->PlainNotices()[0].text.find(GetParam().told), std::wstring::npos);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_FALSE(ui::ThreadManager::IsThreadRegistered(kMiscThread));
    EXPECT_TRUE(driver->Windows().empty());
}

const FailureCase kFailureCases[] = {
    {"missing_archive",
     [](TempFolder& t, MainThreadOptions& options) {
         ui::ResourceParam param;
         param.archivePath = t.Wide("resources.zip");
         param.archivePassword = "Abcdefgh12345678";
         options.resources = param;
     },
     L"资源文件"},
    {"archive_that_is_no_zip",
     [](TempFolder& t, MainThreadOptions& options) {
         ui::ResourceParam param;
         param.archivePath = t.Write("resources.zip", "not a zip archive").wstring();
         param.archivePassword = "Abcdefgh12345678";
         options.resources = param;
     },
     L"资源文件"},
    {"resources_without_definitions",
     [](TempFolder& t, MainThreadOptions& options) {
         ui::ResourceParam param;
         param.resourceFolder = t.Wide("empty");
         options.resources = param;
     },
     L"资源文件"},
    // Settings and logs must never land beside the executable: the user is told instead.
    {"data_folder_taken_by_a_file",
     [](TempFolder& t, MainThreadOptions&) { t.Write("data", "a file where the data folder should be"); },
     L"数据文件夹无法使用"},
};

INSTANTIATE_TEST_SUITE_P(Startup, StartupFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
