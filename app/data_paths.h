#pragma once
// Folders below the data folder, created on first use. Empty results on failure.
// Callable on any thread (they read only the data folder, fixed after start-up).

#include <string>

std::wstring GetFileCacheFolder(const std::wstring& filePath);  // cache/<md5 of content>
std::wstring GetCacheFolder(const std::string& name);           // cache/<name>
std::wstring MakeTempFilePath(const std::wstring& extension);   // cache/temp/<guid>.<ext>
std::wstring GetUserFolder();                                   // user
