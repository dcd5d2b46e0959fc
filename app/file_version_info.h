#pragma once
// The program's four-part version. On Linux the version is compiled in from the build's project
// version; the interface stays that of a version-resource reader.

#include <string>

class CFileVersionInfo {
public:
    CFileVersionInfo() = default;
    virtual ~CFileVersionInfo() = default;
    // Loads the version of the program at `path`; true when valid.
    bool Create(const std::wstring& path);
    bool IsValid() const { return valid; }
    // "%d.%d.%d.%d"; empty when invalid.
    std::wstring FileVersion() const;

private:
    int parts[4] = {0, 0, 0, 0};
    bool valid = false;
};
