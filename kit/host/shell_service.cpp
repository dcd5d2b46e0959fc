/*
 * Hands web addresses and file paths to the desktop after checking them. A process-wide hook set
 * by SetShellHook, when filled, receives each request in place of the desktop and its answer is
 * returned. Files go to the freedesktop file manager service over D-Bus when QtDBus is built in
 * and the service is there; that call is answered later, and an error answer falls back to opening
 * the folder. Otherwise the folder is opened directly with QDesktopServices. The notShown callback
 * runs at most once per call, either at once or from the D-Bus answer.
 */
#include "kit/host/shell_service.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#ifdef PZ_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

#include "kit/host/qt_text.h"

namespace ui {

namespace {

// A function-local static, so it exists before first use; an empty function means the desktop
// handles requests.
std::function<bool(const ShellRequest&)>& Hook() {
    static std::function<bool(const ShellRequest&)> hook;
    return hook;
}

bool OpenFolder(const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

#ifdef PZ_HAVE_QTDBUS
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// The service counts when it already runs or when the bus can start it on demand.
bool FileManagerAvailable(const QDBusConnection& bus) {
    QDBusConnectionInterface* bus_interface = bus.interface();
    if (!bus_interface) return false;
    if (bus_interface->isServiceRegistered(kFileManagerService)) return true;
    const QDBusReply<QStringList> activatable = bus_interface->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kFileManagerService);
}

// Asks the file manager without waiting for it; when it answers with an error the folder is opened
// instead, and when that fails too `notShown` runs.
bool AskFileManager(const QFileInfo& info, const std::function<void()>& notShown) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !FileManagerAvailable(bus)) return false;
    const bool folder = info.isDir();
    // ShowFolders opens a folder; ShowItems opens the file's folder with the file selected. Both
    // take a list of file URLs and an empty second string.
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kFileManagerService,
                                                       folder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // The watcher has no parent; the finished handler deletes it with deleteLater once the answer
    // arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // A folder falls back to itself and a file to the folder that holds it.
    const QString fallback = folder ? info.absoluteFilePath() : info.absolutePath();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallback, notShown](QDBusPendingCallWatcher* done) {
        // A successful answer does nothing more; only an error tries the folder and then notShown.
        if (done->isError() && !OpenFolder(fallback) && notShown) notShown();
        done->deleteLater();
    });
    return true;
}
#endif

}  // namespace

bool IsWebUrl(const std::wstring& url) {
    // StrictMode rejects malformed input; the scheme is compared in lower case and a host is
    // required, so "http:/path" is refused.
    const QUrl parsed(ToQString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

bool OpenWebUrl(const std::wstring& url) {
    if (!IsWebUrl(url)) return false;
    // With a hook set the desktop is not touched at all and the hook's answer is the result.
    if (Hook()) return Hook()({ShellRequest::Kind::WebUrl, url});
    return QDesktopServices::openUrl(QUrl(ToQString(url), QUrl::StrictMode));
}

bool ShowInFileManager(const std::wstring& path, std::function<void()> notShown) {
    const QFileInfo info(ToQString(path));
    bool shown = false;
    // An empty or missing path skips every hand-off and falls through to notShown at once.
    if (!path.empty() && info.exists()) {
        if (Hook()) {
            // The hook receives the absolute path, whatever form the caller passed.
            shown = Hook()({ShellRequest::Kind::FileManager, ToWString(info.absoluteFilePath())});
#ifdef PZ_HAVE_QTDBUS
        } else if (AskFileManager(info, notShown)) {
            return true;  // the answer comes later
#endif
        } else {
            shown = OpenFolder(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
        }
    }
    // Reached by every branch except the pending D-Bus call, so notShown runs here only once.
    if (!shown && notShown) notShown();
    return shown;
}

void SetShellHook(std::function<bool(const ShellRequest& request)> hook) { Hook() = std::move(hook); }

}  // namespace ui
