/*
 * Maps resource paths onto files below a base folder on disk and reads them whole. Paths are
 * normalised first, and one that fails normalisation or comes out empty is neither read nor
 * reported as existing.
 */
#include "kit/resource/folder_resource_reader.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "kit/resource/resource_path.h"

namespace ui {

FolderResourceReader::FolderResourceReader(std::string folder) : m_folder(std::move(folder)) {}

std::string FolderResourceReader::FullPath(const std::string& path) const {
    std::string normalized;
    if (!ResourcePath::Normalize(path, normalized) || normalized.empty()) return {};
    return ResourcePath::Join(m_folder, normalized);
}

bool FolderResourceReader::ReadFile(const std::string& path, std::vector<uint8_t>& data) const {
    // `data` is left empty on every failure.
    data.clear();
    const std::string full = FullPath(path);
    return !full.empty() && ReadDiskFile(full, data);
}

bool FolderResourceReader::Exists(const std::string& path) const {
    const std::string full = FullPath(path);
    std::error_code ec;
    return !full.empty() && std::filesystem::is_regular_file(full, ec);
}

bool ReadDiskFile(const std::string& path, std::vector<uint8_t>& data) {
    data.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // The size check comes before any allocation, so an oversized file never gets a buffer.
    if (ec || size > kMaxResourceFileSize) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.resize(static_cast<size_t>(size));
    // A zero-byte file succeeds with empty `data` without reading.
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) {
        data.clear();
        return false;
    }
    return true;
}

}  // namespace ui
