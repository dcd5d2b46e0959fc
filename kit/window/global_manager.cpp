/*
 * Implements the process-wide singleton. Startup picks a zip or folder reader, hands it and the
 * folder names to the resource manager, then loads the optional language file and the required
 * global definitions from the theme. Picture lookups and layout reads share that one reader, so
 * Startup must run before them, and Shutdown drops it. Picture information goes through a
 * replaceable loader, and pictures inside the resources are cached by path. Layout building is
 * handed to WindowBuilder, along with a control-creation callback.
 */
#include "kit/window/global_manager.h"

#include <cstdio>

#include "kit/base/string_util.h"
#include "kit/control/box.h"
#include "kit/resource/folder_resource_reader.h"
#include "kit/resource/zip_resource_reader.h"
#include "kit/window/window_impl_base.h"

namespace ui {

namespace {

// Writes only when the caller passed somewhere to put the reason.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The window's own CreateCustomControl when the box belongs to a layout-built window.
CreateControlCallback WindowCallback(Box* box, const CreateControlCallback& given) {
    // An explicit callback takes precedence; a box with no window, or with a window of another
    // kind, gets an empty callback.
    if (given) return given;
    WindowImplBase* window = box ? dynamic_cast<WindowImplBase*>(box->GetWindow()) : nullptr;
    if (!window) return {};
    return [window](const std::wstring& className) { return window->CreateCustomControl(className); };
}

}  // namespace

GlobalManager& GlobalManager::Instance() {
    static GlobalManager instance;
    return instance;
}

GlobalManager::GlobalManager()
    : m_measurer(std::make_unique<SimpleTextMeasurer>()), m_imageLoader(std::make_unique<HeaderImageInfoLoader>()) {}

bool GlobalManager::Startup(const ResourceParam& param, std::string* error) {
    // Startup may be called again: the previous reader, definitions, texts, timers and cached
    // picture info are dropped first, so nothing from an earlier call survives.
    Shutdown();
    std::unique_ptr<ResourceReader> reader;
    // The archive takes precedence: when both archivePath and resourceFolder are set, the folder
    // is ignored.
    if (!param.archivePath.empty()) {
        std::string reason;
        reader = ZipResourceReader::Open(StringUtil::ToUtf8(param.archivePath), param.archivePassword, &reason);
        if (!reader) {
            SetError(error, "resource archive: " + reason);
            return false;
        }
    } else if (!param.resourceFolder.empty()) {
        reader = std::make_unique<FolderResourceReader>(StringUtil::ToUtf8(param.resourceFolder));
    } else {
        SetError(error, "no resources given");
        return false;
    }
    m_resources.SetReader(std::move(reader));
    m_resources.SetFolders(StringUtil::ToUtf8(param.rootFolder), StringUtil::ToUtf8(param.themeFolder),
                           StringUtil::ToUtf8(param.fontFolder), StringUtil::ToUtf8(param.langFolder));

    std::vector<uint8_t> data;
    // The language file is optional; when it cannot be read, the texts stay as Shutdown cleared
    // them.
    if (m_resources.ReadFile({false, m_resources.LangPath(StringUtil::ToUtf8(param.langFile))}, data)) m_lang.Load(data);

    if (!m_resources.ReadFile({false, m_resources.ThemePath(StringUtil::ToUtf8(param.globalFile))}, data)) {
        SetError(error, "global definitions missing");
        return false;
    }
    if (!m_definitions.LoadXml(std::string(data.begin(), data.end()))) {
        SetError(error, "global definitions malformed");
        return false;
    }
    return true;
}

void GlobalManager::Shutdown() {
    m_resources.SetReader(nullptr);
    m_definitions.Clear();
    m_lang.Clear();
    m_timers.Clear();
    m_imageInfoCache.clear();
}

void GlobalManager::SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer) {
    // Passing null restores the built-in SimpleTextMeasurer, so GetTextMeasurer can dereference
    // without a check.
    m_measurer = measurer ? std::move(measurer) : std::make_unique<SimpleTextMeasurer>();
}

void GlobalManager::SetImageInfoLoader(std::unique_ptr<ImageInfoLoader> loader) {
    m_imageLoader = loader ? std::move(loader) : std::make_unique<HeaderImageInfoLoader>();
    // Cached entries came from the previous loader, so they are dropped.
    m_imageInfoCache.clear();
}

bool GlobalManager::GetImageInfo(const ResolvedPath& path, ImageInfo& info) {
    if (path.IsEmpty()) return false;
    if (!path.onDisk) {
        // A cached entry may be an invalid ImageInfo recorded for an unreadable picture; IsValid
        // turns that back into false.
        auto it = m_imageInfoCache.find(path.path);
        if (it != m_imageInfoCache.end()) {
            info = it->second;
            return info.IsValid();
        }
    }
    std::vector<uint8_t> data;
    ImageInfo found;
    // Either step failing gives false: the file cannot be read through the resources, or the
    // loader does not recognise the data.
    const bool ok = m_resources.ReadFile(path, data) && m_imageLoader->LoadInfo(data, found);
    // A picture that cannot be read is remembered too, so it is not read again at every paint.
    if (!path.onDisk) m_imageInfoCache[path.path] = ok ? found : ImageInfo();
    if (!ok) return false;
    info = found;
    return true;
}

bool GlobalManager::FillBox(Box* box, const std::wstring& layoutPath, const CreateControlCallback& callback) {
    std::vector<uint8_t> data;
    // A null box is reported the same way as an unreadable layout.
    if (!box || !m_resources.ReadFile(m_resources.ResolveLayout(layoutPath), data)) {
        std::fprintf(stderr, "ui: layout %s cannot be read\n", StringUtil::ToUtf8(layoutPath).c_str());
        return false;
    }
    return WindowBuilder::FillBox(box, data, WindowCallback(box, callback));
}

Box* GlobalManager::BuildWindowLayout(const std::wstring& layoutPath, Window* window, const CreateControlCallback& callback) {
    std::vector<uint8_t> data;
    if (!m_resources.ReadFile(m_resources.ResolveLayout(layoutPath), data)) {
        std::fprintf(stderr, "ui: layout %s cannot be read\n", StringUtil::ToUtf8(layoutPath).c_str());
        return nullptr;
    }
    // Unlike FillBox, the callback is passed through as given, with no fallback to the window's
    // CreateCustomControl.
    return WindowBuilder::BuildWindow(data, window, callback);
}

}  // namespace ui
