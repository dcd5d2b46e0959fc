#pragma once
// The file dialogs, the folder picker and the plain notice box of the Qt host. They run nested Qt
// loops, so posted tasks and timers go on while they are open. UI thread only.
//
// Tests replace what the user would answer through the hooks (the test driver fills them);
// everything around the dialog runs as usual.

#include <functional>
#include <string>
#include <vector>

namespace ui {

class Window;

enum class FileDialogKind { OpenFile, OpenFiles, SaveFile, PickFolder };

// One entry of a file-type filter: the text shown ("PDF格式") and its patterns ("*.pdf;*.png;").
struct FileDialogFilter {
    std::wstring description;
    std::wstring patterns;
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::OpenFile;
    Window* owner = nullptr;
    std::wstring title;
    std::vector<FileDialogFilter> filters;  // the first one is chosen
    // SaveFile: the name the dialog starts with; the text after its last dot is the extension a
    // typed name without one gets. An existing file is only taken after the user confirms.
    std::wstring defaultName;
    // Where the dialog starts. Left empty (or naming no folder), RunFileDialog starts in the
    // folder the last dialog was answered in, else in the user's home folder.
    std::wstring startFolder;
};

// The chosen paths: one for every kind but OpenFiles, which gives every chosen file in the
// dialog's order. Empty when cancelled or when the dialog fails. The folder of the answer is
// where the next dialog starts (for this run of the program).
//
// The dialogs are the desktop's own where Qt's platform theme offers them (see
// HostApplication: the XDG portal's file chooser when the desktop has one); otherwise Qt's
// dialog, translated into the interface's language.
std::vector<std::wstring> RunFileDialog(const FileDialogRequest& request);

// Forgets the folder of the last answer (tests).
void ResetLastDialogFolder();

// A plain modal message box that does not need the kit's layouts (start-up failures).
void ShowPlainNotice(const std::wstring& title, const std::wstring& text);

// The Qt filter text for one entry: "PDF格式 (*.pdf)"; a description that already ends in a
// parenthesised list gets the given patterns in its place.
std::wstring FileFilterText(const FileDialogFilter& filter);

// ---- test hooks (the test driver fills them; null restores the real dialogs)
using FileDialogHook = std::function<std::vector<std::wstring>(const FileDialogRequest& request)>;
void SetFileDialogHook(FileDialogHook hook);
using NoticeHook = std::function<void(const std::wstring& title, const std::wstring& text)>;
void SetNoticeHook(NoticeHook hook);

}  // namespace ui
