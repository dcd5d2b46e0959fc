/*
 * Builds a layout-based window's tree and runs its one-time initialisation. BuildLayout joins the
 * layout folder and the file with a slash, or uses the file alone when the folder is empty. It has
 * the global manager read and build that path, with this window's CreateCustomControl as the
 * callback, and installs the result with SetRoot.
 */
#include "kit/window/window_impl_base.h"

#include <cstdio>

#include "kit/base/string_util.h"
#include "kit/control/box.h"
#include "kit/resource/resource_path.h"
#include "kit/window/global_manager.h"

namespace ui {

bool WindowImplBase::BuildLayout() {
    const std::wstring folder = GetLayoutFolder();
    const std::wstring path = folder.empty() ? GetLayoutFile() : folder + L"/" + GetLayoutFile();
    Box* root = GlobalManager::Instance().BuildWindowLayout(
        path, this, [this](const std::wstring& className) { return CreateCustomControl(className); });
    if (!root) {
        std::fprintf(stderr, "ui: layout %s could not be built\n", StringUtil::ToUtf8(path).c_str());
        return false;
    }
    SetRoot(root);
    return true;
}

void WindowImplBase::InitWindow() {
    if (m_initialized) return;
    // The flag is set before OnInitWindow, so a call from inside it does not run it twice.
    m_initialized = true;
    OnInitWindow();
}

}  // namespace ui
