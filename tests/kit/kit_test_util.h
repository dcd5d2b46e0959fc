#pragma once
// Helpers shared by the kit's tests: readable values, temporary folders, zip archives made in
// code, and a small resource set for layouts.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "kit/base/geometry.h"
#include "kit/layout/size_value.h"

namespace ui {
void PrintTo(const UiRect& r, std::ostream* os);
void PrintTo(const UiSize& s, std::ostream* os);
void PrintTo(const SizeValue& v, std::ostream* os);
}  // namespace ui

namespace kittest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void WriteFile(const std::filesystem::path& path, std::string_view content);

// Writes "resources/..." below `base`: the theme's global.xml, window and item layouts, two
// pictures and the language file (see kit_test_util.cpp).
void WriteTestResources(const std::filesystem::path& base);

// Packs every file below base/"resources" into `zipPath` (entries "resources/…") with libzip,
// encrypting each with `method` (ZIP_EM_NONE, ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_256).
bool ZipWithLibzip(const std::filesystem::path& base, const std::filesystem::path& zipPath,
                   const std::string& password, uint16_t method);
// The same with /usr/bin/zip -P, run without a shell; false when zip is missing or fails.
bool ZipWithCommand(const std::filesystem::path& base, const std::filesystem::path& zipPath,
                    const std::string& password);
bool HaveZipCommand();

}  // namespace kittest
