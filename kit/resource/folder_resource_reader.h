#pragma once
// Resources read from a folder on disk (development, tests).

#include <string>

#include "kit/resource/resource_reader.h"

namespace ui {

class FolderResourceReader : public ResourceReader {
public:
    // `folder`: UTF-8 path of the base folder.
    explicit FolderResourceReader(std::string folder);

    bool ReadFile(const std::string& path, std::vector<uint8_t>& data) const override;
    bool Exists(const std::string& path) const override;

private:
    // Empty when `path` does not stay inside the folder.
    std::string FullPath(const std::string& path) const;

    std::string m_folder;
};

// Reads a whole file from disk by its UTF-8 path; false when missing, unreadable or too large.
bool ReadDiskFile(const std::string& path, std::vector<uint8_t>& data);

}  // namespace ui
