#pragma once
// Where the kit's resources (layouts, theme, images, fonts, language file) are read from: the
// password-protected archive in a deployment, or a plain folder during development.
// Paths are '/'-separated, relative to the reader's base and already normalised (ResourcePath).
// Readers are safe to use from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class ResourceReader {
public:
    virtual ~ResourceReader() = default;
    // The whole file; false (and `data` emptied) when it is missing, unreadable or too large.
    virtual bool ReadFile(const std::string& path, std::vector<uint8_t>& data) const = 0;
    // True when a file (not a folder) exists at `path`.
    virtual bool Exists(const std::string& path) const = 0;
};

// Files larger than this are refused: the resources are small, and a damaged archive must not
// make the kit allocate without bound.
inline constexpr uint64_t kMaxResourceFileSize = 64ull * 1024 * 1024;

}  // namespace ui
