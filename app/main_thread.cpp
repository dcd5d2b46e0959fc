#include "app/main_thread.h"

#include <spdlog/spdlog.h>

#include "app/deploy_settings.h"
#include "app/file_util.h"
#include "app/logger.h"
#include "app/misc_thread.h"
#include "app/page_cache.h"
#include "app/text_util.h"
#include "app/thread_ids.h"
#include "kit/host/dialog_service.h"
#include "kit/host/host_application.h"
#include "kit/host/qt_message_loop.h"
#include "kit/host/window_service.h"
#include "kit/thread/thread_manager.h"

namespace {

ui::WindowImplBase* g_mainWindow = nullptr;

constexpr const wchar_t* kArchiveName = L"resources.zip";

}  // namespace

ui::WindowImplBase* GetMainWindow() { return g_mainWindow; }

MainThread::MainThread(MainThreadOptions options)
    : ui::FrameworkThread(L"MainThread", kMainThread), m_options(std::move(options))
{
}

MainThread::~MainThread() = default;

void MainThread::OnInit()
{
    CAppContext& context = CAppContext::Instance();
    const bool ready = m_options.environment ? context.Init(*m_options.environment) : context.Init();
    if (!ready) {
        // Without its data folder nothing the user does could be kept: say so rather than run.
        const std::wstring& folder = context.unusableDataFolder;
        FailStartup(L"程序的数据文件夹无法使用，程序无法启动。" +
                    (folder.empty() ? std::wstring(L"\n\n未找到用户的主文件夹。")
                                    : L"\n\n文件夹：" + folder + L"\n请确认该路径不是文件，并且可以创建和写入。"));
        return;
    }

    // Tasks posted before the thread runs wait in its queue.
    m_miscThread = std::make_unique<MiscThread>();
    m_miscThread->Start();
    // Page pictures left by copies of the program that have ended; the first task, off the UI
    // thread (an old cache may hold many files).
    ui::ThreadManager::PostTask(kMiscThread, [dataFolder = context.dataFolder] { RemoveEndedPageCaches(dataFolder); });

    if (!StartKit()) {
        return;
    }
    ShowMainWindow();
}

bool MainThread::StartKit()
{
    ui::ResourceParam param;
    if (m_options.resources) {
        param = *m_options.resources;
    } else {
        param.archivePath = GetModuleFolder() + kArchiveName;
        param.archivePassword = CurrentDeploySettings().resourcePassword;
    }
    std::string error;
    if (ui::HostApplication::StartKit(param, &error)) {
        ui::HostApplication::SetApplicationIcon(L"public/logo.svg");
        return true;
    }
    spdlog::error("window kit resources cannot be used: {}", EscapeForLog(error));
    const std::wstring where = param.archivePath.empty() ? param.resourceFolder : param.archivePath;
    FailStartup(L"程序的资源文件无法读取，程序无法启动。\n\n文件：" + where + L"\n原因：" + Utf8ToWide(error));
    return false;
}

bool MainThread::ShowMainWindow()
{
    ui::WindowImplBase* window = m_options.makeMainWindow ? m_options.makeMainWindow() : nullptr;
    if (!window) {
        FailStartup(L"主窗口无法创建，程序无法启动。");
        return false;
    }
    g_mainWindow = window;
    // The pointer goes with the window, not only at clean-up.
    window->AttachWindowClose([window](const ui::EventArgs&) {
        if (g_mainWindow == window) {
            g_mainWindow = nullptr;
        }
        return true;
    });

    ui::WindowCreateParam param;
    param.title = CurrentDeploySettings().mainTitle;
    param.center = true;
    param.deleteOnDestroy = true;
    param.quitOnDestroy = true;
    if (!ui::CreateNativeWindow(*window, param)) {
        g_mainWindow = nullptr;
        delete window;
        FailStartup(L"主窗口的布局无法读取，程序无法启动。");
        return false;
    }
    window->ShowWindow(ui::ShowCommand::ShowNormal);
    return true;
}

void MainThread::FailStartup(const std::wstring& text)
{
    m_exitCode = 1;
    ui::ShowPlainNotice(CurrentDeploySettings().mainTitle, text);
    // No window the user could close would be left: end the loop at once.
    Stop();
}

void MainThread::OnCleanup()
{
    ui::HostApplication::ShutdownKit();
    if (m_miscThread) {
        m_miscThread->Stop();
        m_miscThread.reset();
    }
    // No window shows a page any more, and no rendering runs.
    RemoveOwnRunCacheFolder();
    g_mainWindow = nullptr;
}

int RunMainThread(MainThreadOptions options)
{
    MainThread thread(std::move(options));
    if (!ui::ThreadManager::IsOnThread(kMainThread)) {
        // Another UI thread is registered in this process: nothing can run.
        return 1;
    }
    ui::QtMessageLoop loop(thread);
    thread.RunOnCurrentThreadWithLoop(&loop);
    return thread.ExitCode();
}
