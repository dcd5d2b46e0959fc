#pragma once
// Folders below the data folder, created on first use. Empty results on failure.
// Callable on any thread (they read only the data folder, fixed after start-up).

#include <string>

// The page-picture folder of the file's content in this copy's run folder (see page_cache.h),
// unheld: cache/run-<id>/<md5 of content>.
std::wstring GetFileCacheFolder(const std::wstring& filePath);
std::wstring GetCacheFolder(const std::string& name);           // cache/<name>
std::wstring MakeTempFilePath(const std::wstring& extension);   // cache/temp/<guid>.<ext>
std::wstring GetUserFolder();                                   // user
