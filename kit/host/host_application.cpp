#include "kit/host/host_application.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <memory>
#include <vector>

#include <unistd.h>

#include <fontconfig/fontconfig.h>

#include "kit/base/string_util.h"
#include "kit/host/host_images.h"
#include "kit/host/host_window.h"
#include "kit/host/qt_text.h"

namespace ui {

namespace {

std::unique_ptr<QTimer> g_timer;

void ArmTimer() {
    if (!g_timer) return;
    const std::optional<int64_t> due = GlobalManager::Instance().Timer().NextDueInMs();
    if (!due) {
        g_timer->stop();
        return;
    }
    g_timer->start(static_cast<int>(std::min<int64_t>(*due, INT_MAX)));
}

void InstallTimers() {
    if (!g_timer) {
        g_timer = std::make_unique<QTimer>();
        g_timer->setSingleShot(true);
        g_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(g_timer.get(), &QTimer::timeout, [] {
            GlobalManager::Instance().Timer().RunDueTimers();
            ArmTimer();
        });
    }
    GlobalManager::Instance().Timer().SetWakeCallback([] { ArmTimer(); });
    ArmTimer();
}

void LoadFonts() {
    GlobalManager& global = GlobalManager::Instance();
    for (const std::wstring& file : global.Definitions().GetFontFiles()) {
        std::vector<uint8_t> data;
        const ResolvedPath path{false, global.Resources().FontPath(StringUtil::ToUtf8(file))};
        if (!global.Resources().ReadFile(path, data) ||
            QFontDatabase::addApplicationFontFromData(
                QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()))) < 0) {
            std::fprintf(stderr, "ui: font %s cannot be loaded\n", StringUtil::ToUtf8(file).c_str());
        }
    }
}

// Qt's own texts (its file dialog: "Look in", "Directory not found") in the language of the
// kit's language file ("zh_CN.txt": Qt's "qtbase_zh_CN"), from Qt's translations package.
void InstallQtTranslations(const std::wstring& langFile) {
    static std::unique_ptr<QTranslator> translator;
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    const QString language = QFileInfo(ToQString(langFile)).completeBaseName();
    if (language.isEmpty()) return;
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        std::fprintf(stderr, "ui: Qt's translations for %s are not installed\n", language.toUtf8().constData());
        return;
    }
    QCoreApplication::installTranslator(loaded.get());
    translator = std::move(loaded);
}

}  // namespace

namespace {

// The side of the program's icon picture, from which the desktop scales what it shows.
constexpr int kIconSide = 256;

// The program's icon, drawn the first time a picture of it is asked for: the offscreen and
// Wayland platforms never ask, X11 asks when it first shows a window. Until then it holds only
// the picture's bytes. Once drawn it is the icon of that one picture at kIconSide pixels.
class ProgramIconEngine : public QIconEngine {
public:
    explicit ProgramIconEngine(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Drawn().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Drawn().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("pz-program-icon"); }

private:
    ProgramIconEngine(const ProgramIconEngine&) = default;

    const QIcon& Drawn() {
        if (!m_drawn) {
            m_drawn = true;
            const QImage picture = PictureAtSize(m_bytes, QSize(kIconSide, kIconSide));
            if (!picture.isNull()) m_icon = QIcon(QPixmap::fromImage(picture));
            m_bytes.clear();
        }
        return m_icon;
    }

    QByteArray m_bytes;
    bool m_drawn = false;
    QIcon m_icon;
};

}  // namespace

bool UsePortalDialogs(const PortalDialogProbe& probe) {
    const bool graphical = probe.platform.empty() || probe.platform.rfind("xcb", 0) == 0 ||
                           probe.platform.rfind("wayland", 0) == 0;
    return probe.platformTheme.empty() && graphical && probe.sessionBus && probe.portalThemePlugin &&
           probe.fileChooserBackend;
}

namespace {

bool AnyPortalOffersFileChooser(const QString& folder) {
    const QDir portals(folder);
    for (const QString& name : portals.entryList({QStringLiteral("*.portal")}, QDir::Files)) {
        QFile file(portals.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("org.freedesktop.impl.portal.FileChooser")) return true;
    }
    return false;
}

// Before the application exists: the platform theme is chosen when it is made.
void ChooseDesktopDialogs() {
    const char* theme = std::getenv("QT_QPA_PLATFORMTHEME");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    PortalDialogProbe probe;
    probe.platformTheme = theme ? theme : "";
    probe.platform = platform ? platform : "";
    probe.sessionBus = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr ||
                       QFileInfo::exists(QStringLiteral("/run/user/%1/bus").arg(::getuid()));
    probe.portalThemePlugin = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                                QStringLiteral("/platformthemes/libqxdgdesktopportal.so"));
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QFileInfo::exists(dir + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service")) &&
            AnyPortalOffersFileChooser(dir + QStringLiteral("/xdg-desktop-portal/portals"))) {
            probe.fileChooserBackend = true;
        }
    }
    if (UsePortalDialogs(probe)) ::setenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal", 1);
}

}  // namespace

HostApplication::HostApplication(int& argc, char** argv) {
    ChooseDesktopDialogs();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    m_application = new QApplication(argc, argv);
    // Qt takes the user's locale for the whole C library; numbers written into PDF content,
    // JSON or settings must not take a decimal comma from it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt reads the font configuration when it first lays out a text; read meanwhile, while the
    // program sets itself up, it is ready by then. Started once the environment and the locale
    // are settled: reading them while they change is not safe.
    m_fontSetup = std::thread([] { FcInit(); });
}

HostApplication::~HostApplication() {
    if (m_fontSetup.joinable()) m_fontSetup.join();
    g_timer.reset();
    delete m_application;
}

void HostApplication::EnsureApplication() {
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "pz-tests";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process: Qt allows one application object and tests share it.
    static HostApplication* application = new HostApplication(argc, argv);
    (void)application;
}

bool HostApplication::StartKit(const ResourceParam& param, std::string* error) {
    GlobalManager& global = GlobalManager::Instance();
    global.SetTextMeasurer(std::make_unique<QtTextMeasurer>());
    global.SetImageInfoLoader(std::make_unique<QtImageInfoLoader>());
    HostImageCache::Instance().Clear();
    ForgetLaidOutTexts();
    if (!global.Startup(param, error)) return false;
    LoadFonts();
    InstallQtTranslations(param.langFile);
    if (const FontInfo* font = global.Definitions().GetDefaultFont()) QApplication::setFont(ToQFont(*font));
    InstallTimers();
    return true;
}

void HostApplication::ShutdownKit() {
    HostWindow::DestroyAll();
    GlobalManager::Instance().Timer().SetWakeCallback(nullptr);
    if (g_timer) g_timer->stop();
    HostImageCache::Instance().Clear();
    GlobalManager::Instance().Shutdown();
    QFontDatabase::removeAllApplicationFonts();
    ForgetLaidOutTexts();
}

void HostApplication::SetApplicationIcon(const std::wstring& picturePath) {
    const ResolvedPath path = GlobalManager::Instance().Resources().ResolveImage(picturePath, std::wstring());
    std::vector<uint8_t> data;
    if (path.IsEmpty() || !GlobalManager::Instance().Resources().ReadFile(path, data)) return;
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine(
        QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())))));
}

void HostApplication::SetDesktopEntryName(const std::string& name) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
}

void HostApplication::RearmTimers() { ArmTimer(); }

}  // namespace ui
