#pragma once
// The page-picture cache below the data folder. Each running copy of the program keeps its
// pictures in a folder of its own, "cache/run-<id>", locked (flock) for as long as the copy runs;
// inside it one folder per file content ("<md5>"). A content folder lives while something holds
// it (a window that shows the file, a rendering on its way) and is removed with everything in it
// when the last hold goes; the run folder of a copy that has ended (also one that crashed: the
// system drops its lock) is removed by the next copy that starts. Several copies never share a
// folder, so none removes what another shows. Any thread.

#include <memory>
#include <string>

// Keeps a content folder; the last hold to go removes the folder.
using CacheHold = std::shared_ptr<const void>;

struct HeldCacheFolder {
    std::wstring folder;  // empty when it could not be made
    CacheHold hold;       // null with an empty folder
};

// This copy's run folder below the data folder's "cache", made and locked on first use (again
// when the data folder changes). Empty without a data folder or when it cannot be made.
std::wstring GetRunCacheFolder();

// The folder for the content named `name` (a file's MD5 text, lower-case hexadecimal) in the run
// folder, made. Empty for any other name or when it cannot be made. Without a hold it stays until
// this copy ends.
std::wstring GetPageCacheFolder(const std::string& name);
// The same folder, held.
HeldCacheFolder HoldPageCacheFolder(const std::string& name);
// The held folder of the content of the file at `filePath`; empty for a missing or unreadable file.
HeldCacheFolder HoldFileCacheFolder(const std::wstring& filePath);

// Removes, from `dataFolder`'s "cache", what copies of the program that have ended left there:
// run folders no running copy holds locked, and the content folders (named by an MD5) that
// earlier versions kept directly in "cache". Everything else in "cache" (downloads, temporary
// files) and everything outside it is left alone. Returns the number of folders removed.
int RemoveEndedPageCaches(const std::wstring& dataFolder);

// Removes this copy's run folder and gives up its lock (at the end of the program; holds still
// alive then no longer keep anything).
void RemoveOwnRunCacheFolder();
