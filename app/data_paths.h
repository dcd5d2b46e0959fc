#pragma once
// Folders below the data folder, created on first use. Empty results on failure.
// Callable on any thread (they read only the data folder, fixed after start-up).

#include <string>

// The page-picture folder of the file's content in this copy's run folder (see page_cache.h),
// unheld: cache/run-<id>/<md5 of content>.
std::wstring GetFileCacheFolder(const std::wstring& filePath);
std::wstring GetCacheFolder(const std::string& name);           // cache/<name>
// cache/run-<id>/temp/<guid>.<ext> in this copy's run folder (see page_cache.h), made as a new
// empty owner-only file so the name is this caller's alone (a name that exists is never handed
// out); the caller writes over it and removes it when done. What a copy that ended left there
// goes with its run folder at the next start.
std::wstring MakeTempFilePath(const std::wstring& extension);
std::wstring GetUserFolder();                                   // user
