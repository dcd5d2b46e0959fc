// The program's entry: the Qt application first, then the UI thread with the main window.

#include "app/file_size_signal.h"
#include "app/main_thread.h"
#include "app/process_heap.h"
#include "kit/host/host_application.h"
#include "ui/main_wnd.h"

int main(int argc, char* argv[])
{
    KeepFreedMemoryInProcess();
    IgnoreFileSizeSignal();
    // The program takes no arguments; Qt may read its own (-platform, ...).
    ui::HostApplication application(argc, argv);
    // Ties the windows to the installed desktop entry (its icon and name in task bars).
    ui::HostApplication::SetDesktopEntryName("pelzorvin");
    MainThreadOptions options;
    options.makeMainWindow = [] { return new CMainWnd(); };
    return RunMainThread(std::move(options));
}
