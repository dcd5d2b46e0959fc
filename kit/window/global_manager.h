#pragma once
// The kit's process-wide services: resources, global definitions, language texts, the UI
// thread's timers, text measuring and picture information. UI thread only, except where said.

#include <map>
#include <memory>
#include <string>

#include "kit/markup/global_definitions.h"
#include "kit/markup/lang_manager.h"
#include "kit/markup/window_builder.h"
#include "kit/render/image_info.h"
#include "kit/render/text_measurer.h"
#include "kit/resource/resource_manager.h"
#include "kit/thread/timer_manager.h"

namespace ui {

// Where the kit's resources come from. With `archivePath` set they are read from that zip
// archive (with `archivePassword`, which comes from the deployment settings); otherwise from
// `resourceFolder`. The other names are folders and files inside.
struct ResourceParam {
    std::wstring archivePath;
    std::string archivePassword;
    std::wstring resourceFolder;
    std::wstring rootFolder = L"resources";
    std::wstring themeFolder = L"themes/default";
    std::wstring fontFolder = L"fonts";
    std::wstring langFolder = L"lang";
    std::wstring langFile = L"zh_CN.txt";
    std::wstring globalFile = L"global.xml";
};

class GlobalManager {
public:
    static GlobalManager& Instance();

    // Opens the resources, reads the global definitions (in the theme) and the language file.
    // False when the resources cannot be opened (missing archive, wrong password: nothing can be
    // read then) or the global definitions are missing or malformed (the resources stay
    // readable); `error` then names the reason, never the password. A missing language file is
    // not an error. UI thread, before windows exist.
    bool Startup(const ResourceParam& param, std::string* error = nullptr);
    // Drops resources, definitions, texts and timers (windows must be gone).
    void Shutdown();

    ResourceManager& Resources() { return m_resources; }
    GlobalDefinitions& Definitions() { return m_definitions; }
    LangManager& Lang() { return m_lang; }
    TimerManager& Timer() { return m_timers; }

    void SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer);
    const TextMeasurer& GetTextMeasurer() const { return *m_measurer; }
    void SetImageInfoLoader(std::unique_ptr<ImageInfoLoader> loader);
    // The picture's size and frames; false when it cannot be read. Pictures inside the resources
    // are read once and remembered; files on disk are read each time (they may change).
    bool GetImageInfo(const ResolvedPath& path, ImageInfo& info);

    // Reads a layout (theme-relative or absolute path) and fills `box` from it
    // (WindowBuilder::FillBox). False when it cannot be read or built.
    bool FillBox(Box* box, const std::wstring& layoutPath, const CreateControlCallback& callback = {});
    // Reads a window layout (WindowBuilder::BuildWindow); null on failure.
    Box* BuildWindowLayout(const std::wstring& layoutPath, Window* window, const CreateControlCallback& callback = {});

private:
    GlobalManager();

    ResourceManager m_resources;
    GlobalDefinitions m_definitions;
    LangManager m_lang;
    TimerManager m_timers;
    std::unique_ptr<TextMeasurer> m_measurer;
    std::unique_ptr<ImageInfoLoader> m_imageLoader;
    std::map<std::string, ImageInfo> m_imageInfoCache;
};

}  // namespace ui
