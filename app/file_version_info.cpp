#include "app/file_version_info.h"

#include <cstdio>

#include <sys/stat.h>

#include "app/text_util.h"

// The build passes the project's version; "+ 0" keeps a part the project leaves out at 0.
#ifndef PZ_VERSION_MAJOR
#define PZ_VERSION_MAJOR 0
#endif
#ifndef PZ_VERSION_MINOR
#define PZ_VERSION_MINOR 0
#endif
#ifndef PZ_VERSION_PATCH
#define PZ_VERSION_PATCH 0
#endif
#ifndef PZ_VERSION_TWEAK
#define PZ_VERSION_TWEAK 0
#endif

bool CFileVersionInfo::Create(const std::wstring& path)
{
    valid = false;
    for (int& part : parts) {
        part = 0;
    }
    // The version belongs to the program file: a path that names no file has none.
    struct stat info {};
    const std::string native = WideToUtf8(path);
    if (native.empty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    parts[0] = PZ_VERSION_MAJOR + 0;
    parts[1] = PZ_VERSION_MINOR + 0;
    parts[2] = PZ_VERSION_PATCH + 0;
    parts[3] = PZ_VERSION_TWEAK + 0;
    valid = true;
    return true;
}

std::wstring CFileVersionInfo::FileVersion() const
{
    if (!valid) {
        return std::wstring();
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return Utf8ToWide(text);
}
