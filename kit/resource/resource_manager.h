#pragma once
// The kit's view of its resources: one reader (archive or folder) and the folders inside it —
// root "resources", theme "themes/default" (layouts, pictures, "global.xml"), fonts "fonts" and
// language "lang". It resolves the picture and layout paths layouts use:
//   - "/home/…": a file on disk, read from there;
//   - otherwise inside the theme, first relative to the window's layout folder ("../public/x.png"
//     from folder "pelzorvin" is "public/x.png"), then relative to the theme itself
//     ("pelzorvin/pdf/merge.svg"), then to the root. A path that climbs out of the resources
//     is refused.
// Safe from any thread once set up (set-up happens on the UI thread before windows exist).

#include <memory>
#include <string>
#include <vector>

#include "kit/render/render.h"
#include "kit/resource/resource_reader.h"

namespace ui {

class ResourceManager {
public:
    void SetReader(std::unique_ptr<ResourceReader> reader) { m_reader = std::move(reader); }
    bool HasReader() const { return m_reader != nullptr; }
    // UTF-8 folder names, '/'-separated, relative to the reader's base / to the root.
    void SetFolders(const std::string& root, const std::string& theme, const std::string& fonts,
                    const std::string& lang);

    // Paths inside the reader; empty when `relative` climbs out.
    std::string ThemePath(const std::string& relative) const;
    std::string RootPath(const std::string& relative) const;
    std::string FontPath(const std::string& file) const;
    std::string LangPath(const std::string& file) const;
    // `path` relative to the theme, or empty when it is not inside the theme.
    std::string ThemeRelative(const std::string& path) const;

    // A picture path as layouts write it; empty when nothing is found.
    ResolvedPath ResolveImage(const std::wstring& file, const std::wstring& layoutFolder) const;
    // A layout path ("pelzorvin/carditem.xml", relative to the theme, or absolute on disk).
    ResolvedPath ResolveLayout(const std::wstring& file) const;

    bool Exists(const ResolvedPath& path) const;
    // False (and `data` empty) when the file is missing or unreadable.
    bool ReadFile(const ResolvedPath& path, std::vector<uint8_t>& data) const;

private:
    std::unique_ptr<ResourceReader> m_reader;
    std::string m_root = "resources";
    std::string m_theme = "themes/default";
    std::string m_fonts = "fonts";
    std::string m_lang = "lang";
};

}  // namespace ui
