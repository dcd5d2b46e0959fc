// Start-up to the first painted main window, for bench/run.sh: the program's own start, ending
// the process as soon as the main window has painted once. Run it with QT_QPA_PLATFORM=offscreen.

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "app/main_thread.h"
#include "app/process_heap.h"
#include "kit/host/host_application.h"
#include "ui/main_wnd.h"

namespace {

class EndAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            // Queued: runs once this paint is done.
            QMetaObject::invokeMethod(qApp, [] { _exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(object, event);
    }

private:
    bool painted = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    KeepFreedMemoryInProcess();
    ui::HostApplication application(argc, argv);
    EndAfterFirstPaint end;
    QCoreApplication::instance()->installEventFilter(&end);
    MainThreadOptions options;
    options.makeMainWindow = [] { return new CMainWnd(); };
    return RunMainThread(std::move(options));
}
