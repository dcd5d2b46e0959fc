/*
 * Turns kit windows into native host windows and runs one modally inside a nested Qt event loop.
 * RunModal copies the parameters, fills in a missing owner from GetActiveWindow, creates the host,
 * and blocks in a local QEventLoop until the host's finished callback ends it. It then deletes the
 * host and returns the window's close value. The test hook lives in a function-local static set by
 * SetModalStartHook, and each modal run posts it once after the show.
 */
#include "kit/host/window_service.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "kit/host/host_window.h"
#include "kit/host/qt_message_loop.h"

namespace ui {

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; it stays empty until SetModalStartHook sets it.
std::function<void(Window&)>& ModalHook() {
    static std::function<void(Window&)> hook;
    return hook;
}

}  // namespace

bool CreateNativeWindow(WindowImplBase& window, const WindowCreateParam& param) {
    return HostWindow::Create(window, param, false) != nullptr;
}

unsigned RunModal(WindowImplBase& window, const WindowCreateParam& param) {
    WindowCreateParam modalParam = param;
    if (!modalParam.owner) modalParam.owner = GetActiveWindow();
    // The caller must still be able to read GetCloseValue after the run, and the program must not
    // quit when a box closes, so both flags are forced off.
    modalParam.deleteOnDestroy = false;
    modalParam.quitOnDestroy = false;
    // The QPointer becomes null if the host is destroyed while the loop runs, so the delete after
    // the loop then deletes null.
    QPointer<HostWindow> host = HostWindow::Create(window, modalParam, true);
    if (!host) return kCloseCommandValue;

    QEventLoop loop;
    // The finished callback may already have fired by the time exec would be reached; this flag
    // keeps the loop from being entered with nothing left to end it.
    bool finished = false;
    host->SetFinishedCallback([&loop, &finished] {
        finished = true;
        loop.exit(0);
    });
    host->setWindowModality(HostWindow::Of(modalParam.owner) ? Qt::WindowModal : Qt::ApplicationModal);
    host->Show(ShowCommand::ShowNormal);
    if (ModalHook()) {
        // The hook acts like the user: once the run has begun.
        QTimer::singleShot(0, host.data(), [hook = ModalHook(), alive = window.GetWeakFlag(), &window] {
            if (!alive.expired() && !window.IsClosing()) hook(window);
        });
    }
    if (!finished) loop.exec();
    delete host.data();
    return window.GetCloseValue();
}

void PostQuitMessage() {
    if (QtMessageLoop* loop = QtMessageLoop::Current()) loop->Quit();
}

Window* GetActiveWindow() {
    if (auto* active = dynamic_cast<HostWindow*>(QApplication::activeWindow())) {
        if (Window* window = active->KitWindow(); window && active->IsShown()) return window;
    }
    // Without an active kit window, the last shown entry of HostWindow::All is taken, scanning
    // from the end.
    const std::vector<HostWindow*> all = HostWindow::All();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (Window* window = (*it)->KitWindow(); window && (*it)->IsShown()) return window;
    }
    return nullptr;
}

void SetModalStartHook(std::function<void(Window& window)> hook) { ModalHook() = std::move(hook); }

}  // namespace ui
