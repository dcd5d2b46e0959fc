#pragma once
// The Qt side of the process: the QApplication, and the kit's start-up and shut-down with the Qt
// services the core leaves open (text measuring, picture sizes, fonts from the resources, the UI
// thread's timers on Qt's loop). UI thread only.

#include <string>
#include <thread>

#include "kit/window/global_manager.h"

class QApplication;

namespace ui {

// What decides whether the desktop's file chooser (the XDG portal) serves the file dialogs.
struct PortalDialogProbe {
    std::string platformTheme;        // QT_QPA_PLATFORMTHEME as set by the user
    std::string platform;             // QT_QPA_PLATFORM
    bool sessionBus = false;          // a D-Bus session bus to reach the portal on
    bool portalThemePlugin = false;   // Qt's xdgdesktopportal platform theme is installed
    bool fileChooserBackend = false;  // the desktop's portal has a file chooser
};
// True when the program asks Qt for the portal's dialogs: the desktop offers a file chooser,
// Qt can use it, the program runs on a desktop display and the user chose no theme of their own.
bool UsePortalDialogs(const PortalDialogProbe& probe);

class HostApplication {
public:
    // Makes the process's QApplication on the calling thread, which is the UI thread from now on.
    // The file dialogs are the desktop's portal dialogs where it has them (UsePortalDialogs).
    // `argc` must stay alive as long as this object. Closing the last window does not end the
    // program: the kit decides that (the main window's quit-on-destroy). Numbers are read and
    // written in the C locale (LC_NUMERIC) whatever the user's locale.
    HostApplication(int& argc, char** argv);
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    // For tests: makes a QApplication for the rest of the process unless one exists. Without a
    // QT_QPA_PLATFORM setting it runs offscreen.
    static void EnsureApplication();

    // Opens the resources and definitions (GlobalManager::Startup), then puts the Qt text
    // measurer and picture loader in place, loads the fonts the definitions name, makes the
    // default font the application's, installs Qt's own translations for the language file's
    // language and drives the timers from Qt's loop. False with the
    // reason in `error` (never the password) when the resources cannot be used.
    static bool StartKit(const ResourceParam& param, std::string* error = nullptr);
    // Closes the windows that are left, stops the timers and drops resources and pictures.
    static void ShutdownKit();

    // The picture (a path inside the theme, "public/logo.svg") the desktop shows for the
    // program's windows; nothing changes when it cannot be read. It is drawn when the window
    // system first asks for it; a picture that is read but does not decode gives empty pixmaps.
    static void SetApplicationIcon(const std::wstring& picturePath);

    // The desktop entry ("name.desktop") the desktop matches the program's windows with.
    static void SetDesktopEntryName(const std::string& name);

    // Looks again for the next due timer (after a test moved its clock).
    static void RearmTimers();

private:
    QApplication* m_application;
    std::thread m_fontSetup;
};

}  // namespace ui
