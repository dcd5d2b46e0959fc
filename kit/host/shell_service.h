#pragma once
// Hand-offs to the desktop: web addresses to the default browser, files and folders to the file
// manager. Arguments go over D-Bus or Qt's desktop services as lists, never through a shell.
// UI thread only.

#include <functional>
#include <string>

namespace ui {

// True for an absolute http or https address with a host.
bool IsWebUrl(const std::wstring& url);

// Opens an http or https address with the desktop's handler. False for any other address (it is
// refused unopened) or when the desktop cannot open it.
bool OpenWebUrl(const std::wstring& url);

// Shows a file selected in the desktop's file manager, or opens a folder in it (the file
// manager's D-Bus interface, else the folder with the desktop's handler). False when the path
// does not exist or nothing could be opened. `notShown` (may be empty) runs once when nothing
// could be shown: at once, or later on the UI thread when the file manager answers with an error
// and the folder cannot be opened either.
bool ShowInFileManager(const std::wstring& path, std::function<void()> notShown = {});

// ---- test hook (the test driver fills it; null restores the desktop): gets what would be handed
// to the desktop after the checks above, and answers whether that worked.
struct ShellRequest {
    enum class Kind { WebUrl, FileManager } kind = Kind::WebUrl;
    std::wstring target;
};
void SetShellHook(std::function<bool(const ShellRequest& request)> hook);

}  // namespace ui
