#pragma once
// The UI thread of the program: start-up (application context, the worker, the window kit, the
// main window), Qt's event loop until the main window is gone, and clean-up. UI thread only.

#include <functional>
#include <memory>
#include <optional>

#include "app/app_context.h"
#include "kit/base/weak_callback.h"
#include "kit/thread/framework_thread.h"
#include "kit/window/global_manager.h"
#include "kit/window/window_impl_base.h"

class MiscThread;

struct MainThreadOptions {
    // Makes the main window with new (the program: a CMainWnd); the kit deletes it once it is
    // destroyed. Called on the UI thread after the kit has started.
    std::function<ui::WindowImplBase*()> makeMainWindow;
    // Where the application context keeps its files; empty: the user's data folder.
    std::optional<AppContextEnvironment> environment;
    // Where the kit reads its resources; empty: "resources.zip" beside the executable with the
    // password of the deployment settings.
    std::optional<ui::ResourceParam> resources;
};

class MainThread : public ui::FrameworkThread, public ui::SupportWeakCallback {
public:
    // The calling thread becomes the UI thread (identifier kMainThread).
    explicit MainThread(MainThreadOptions options);
    ~MainThread() override;

    // 0 after the main window closed; 1 when the program could not start (the user was told).
    int ExitCode() const { return m_exitCode; }

protected:
    void OnInit() override;
    void OnCleanup() override;

private:
    bool StartKit();
    bool ShowMainWindow();
    // Tells the user in a plain box (the kit's layouts may be missing) and ends the loop.
    void FailStartup(const std::wstring& text);

    MainThreadOptions m_options;
    std::unique_ptr<MiscThread> m_miscThread;
    int m_exitCode = 0;
};

// The main window from its creation until it is destroyed; null before and after. UI thread.
ui::WindowImplBase* GetMainWindow();

// The program's run on the calling thread, which must have made the QApplication: MainThread with
// Qt's loop. Returns the exit code (MainThread::ExitCode).
int RunMainThread(MainThreadOptions options);
