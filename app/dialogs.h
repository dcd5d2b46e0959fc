#pragma once
// The file dialogs, the folder picker and the shell hand-offs (file manager, web links).
// UI thread only. A cancelled dialog and a failed one both give an empty result.

#include <functional>
#include <string>
#include <vector>

namespace ui {
class Window;
}

// One entry of a file-type filter: the text shown and its patterns ("*.pdf;*.png;").
struct FileFilter {
    std::wstring description;
    std::wstring patterns;
};
using FileFilterList = std::vector<FileFilter>;

std::wstring OpenFileDialog(ui::Window* owner, const FileFilterList& filter, const std::wstring& title);
std::vector<std::wstring> OpenFilesDialog(ui::Window* owner, const FileFilterList& filter,
                                          const std::wstring& title);
// Filter "PDF格式 (*.pdf)"; a typed name without extension takes the default name's extension.
std::wstring SaveFileDialog(ui::Window* owner, const std::wstring& title,
                            const std::wstring& defaultName);
std::wstring BrowseFolderDialog(ui::Window* owner, const std::wstring& title,
                                const std::wstring& startFolder);

// Shows the file selected in the desktop's file manager (or opens its folder). `notShown` (may
// be empty) runs on the UI thread, at once or later, when no file manager could show it.
void ShowInExplorer(const std::wstring& path, std::function<void()> notShown = {});
// Opens an http or https address with the desktop's handler; anything else is refused (false).
bool OpenWebLink(const std::wstring& url);
