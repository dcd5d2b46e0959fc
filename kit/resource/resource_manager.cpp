/*
 * Resolves the paths layouts write to locations inside one resource reader, or to disk for
 * absolute paths, and reads or tests files there. Each path builder normalises its input, joins it
 * under its folder and passes the result through RootPath, so every reader path lies under the
 * root folder. ResolvedPath.onDisk then tells Exists and ReadFile whether to use the file system
 * or the reader.
 */
#include "kit/resource/resource_manager.h"

#include <filesystem>
#include <system_error>

#include "kit/base/string_util.h"
#include "kit/resource/folder_resource_reader.h"
#include "kit/resource/resource_path.h"

namespace ui {

namespace {

std::string Normalized(const std::string& path) {
    std::string out;
    return ResourcePath::Normalize(path, out) ? out : std::string();
}

}  // namespace

void ResourceManager::SetFolders(const std::string& root, const std::string& theme,
                                 const std::string& fonts, const std::string& lang) {
    // A folder name that fails normalisation is stored empty.
    m_root = Normalized(root);
    m_theme = Normalized(theme);
    m_fonts = Normalized(fonts);
    m_lang = Normalized(lang);
}

std::string ResourceManager::RootPath(const std::string& relative) const {
    // Normalising the relative part first keeps ".." from leaving the root.
    std::string inner;
    if (!ResourcePath::Normalize(relative, inner) || inner.empty()) return {};
    return ResourcePath::Join(m_root, inner);
}

std::string ResourceManager::ThemePath(const std::string& relative) const {
    std::string inner;
    if (!ResourcePath::Normalize(relative, inner) || inner.empty()) return {};
    // The theme-joined path is normalised again by RootPath before the root is put in front.
    return RootPath(ResourcePath::Join(m_theme, inner));
}

std::string ResourceManager::FontPath(const std::string& file) const {
    std::string inner;
    if (!ResourcePath::Normalize(file, inner) || inner.empty()) return {};
    return RootPath(ResourcePath::Join(m_fonts, inner));
}

std::string ResourceManager::LangPath(const std::string& file) const {
    std::string inner;
    if (!ResourcePath::Normalize(file, inner) || inner.empty()) return {};
    return RootPath(ResourcePath::Join(m_lang, inner));
}

std::string ResourceManager::ThemeRelative(const std::string& path) const {
    const std::string prefix = ResourcePath::Join(m_root, m_theme) + "/";
    // The trailing '/' keeps a sibling folder that shares the theme's leading name from matching.
    // A path no longer than the prefix gives empty.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return {};
    return path.substr(prefix.size());
}

ResolvedPath ResourceManager::ResolveImage(const std::wstring& file, const std::wstring& layoutFolder) const {
    const std::string utf8 = StringUtil::ToUtf8(file);
    if (utf8.empty()) return {};
    // Absolute paths are returned as disk paths without checking that the file exists.
    if (ResourcePath::IsAbsolute(utf8)) return {true, utf8};
    // Without a reader, no relative path can be found.
    if (!m_reader) return {};
    // Tried in this order: relative to the layout folder, then the theme, then the root. An entry
    // left empty is skipped, and the first that exists wins.
    std::string candidates[3];
    if (!layoutFolder.empty()) {
        std::string inFolder;
        // "../public/x" from the layout folder climbs to the theme: normalise folder and file together.
        if (ResourcePath::Normalize(ResourcePath::Join(StringUtil::ToUtf8(layoutFolder), utf8), inFolder)) {
            candidates[0] = ThemePath(inFolder);
        }
    }
    candidates[1] = ThemePath(utf8);
    candidates[2] = RootPath(utf8);
    for (const std::string& candidate : candidates) {
        if (!candidate.empty() && m_reader->Exists(candidate)) return {false, candidate};
    }
    return {};
}

ResolvedPath ResourceManager::ResolveLayout(const std::wstring& file) const {
    const std::string utf8 = StringUtil::ToUtf8(file);
    if (utf8.empty()) return {};
    if (ResourcePath::IsAbsolute(utf8)) return {true, utf8};
    // Unlike ResolveImage, this does no existence check and looks only in the theme.
    const std::string path = ThemePath(utf8);
    if (path.empty()) return {};
    return {false, path};
}

bool ResourceManager::Exists(const ResolvedPath& path) const {
    if (path.IsEmpty()) return false;
    if (path.onDisk) {
        std::error_code ec;
        // The error_code overload reports a missing or unreadable path as false rather than
        // throwing.
        return std::filesystem::is_regular_file(path.path, ec);
    }
    return m_reader && m_reader->Exists(path.path);
}

bool ResourceManager::ReadFile(const ResolvedPath& path, std::vector<uint8_t>& data) const {
    data.clear();
    if (path.IsEmpty()) return false;
    if (path.onDisk) return ReadDiskFile(path.path, data);
    // A reader path with no reader set fails with empty `data`.
    return m_reader && m_reader->ReadFile(path.path, data);
}

}  // namespace ui
