/*
 * Turns the app's filter lists and dialog arguments into kit file-dialog requests and runs them
 * through the kit dialog service. The two shell hand-offs pass straight to the kit shell service.
 * Each dialog fills one ui::FileDialogRequest with its kind, owner and title. RunFileDialog then
 * gives a list of paths, which the single-result dialogs cut down to one string.
 */
#include "app/dialogs.h"

#include <utility>

#include "kit/host/dialog_service.h"
#include "kit/host/shell_service.h"

namespace {

// Copies each entry's description and patterns in order, so the kit shows the filters in the
// caller's order.
std::vector<ui::FileDialogFilter> ToKitFilters(const FileFilterList& filter)
{
    std::vector<ui::FileDialogFilter> filters;
    filters.reserve(filter.size());
    for (const FileFilter& entry : filter) {
        filters.push_back({entry.description, entry.patterns});
    }
    return filters;
}

// A cancelled or failed dialog gives an empty list, which becomes an empty string here.
std::wstring FirstOrEmpty(const std::vector<std::wstring>& paths)
{
    return paths.empty() ? std::wstring() : paths.front();
}

}  // namespace

std::wstring OpenFileDialog(ui::Window* owner, const FileFilterList& filter, const std::wstring& title)
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::OpenFile;
    request.owner = owner;
    request.title = title;
    request.filters = ToKitFilters(filter);
    return FirstOrEmpty(ui::RunFileDialog(request));
}

std::vector<std::wstring> OpenFilesDialog(ui::Window* owner, const FileFilterList& filter,
                                          const std::wstring& title)
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::OpenFiles;
    request.owner = owner;
    request.title = title;
    request.filters = ToKitFilters(filter);
    // The whole list goes back and may be empty.
    return ui::RunFileDialog(request);
}

std::wstring SaveFileDialog(ui::Window* owner, const std::wstring& title, const std::wstring& defaultName)
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::SaveFile;
    request.owner = owner;
    request.title = title;
    // The caller cannot choose the filter: the save dialog offers only this PDF entry.
    request.filters = {{L"PDF格式 (*.pdf)", L"*.pdf;"}};
    request.defaultName = defaultName;
    return FirstOrEmpty(ui::RunFileDialog(request));
}

std::wstring BrowseFolderDialog(ui::Window* owner, const std::wstring& title, const std::wstring& startFolder)
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogKind::PickFolder;
    request.owner = owner;
    request.title = title;
    request.startFolder = startFolder;
    return FirstOrEmpty(ui::RunFileDialog(request));
}

void ShowInExplorer(const std::wstring& path, std::function<void()> notShown)
{
    ui::ShowInFileManager(path, std::move(notShown));
}

bool OpenWebLink(const std::wstring& url)
{
    return ui::OpenWebUrl(url);
}
