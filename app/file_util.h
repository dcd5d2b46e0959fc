#pragma once
// Path, file and folder helpers over wide paths ('/' separated on Linux). No state, no messages:
// failures come back as false, -1 or an empty result. Callable on any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ui {
class Control;
}

bool FileExists(const std::wstring& path);     // an existing file or folder
bool FolderExists(const std::wstring& path);   // an existing folder
// The folder exists on return; missing levels are made owner-only (0700). False when a file is
// in the way or a level cannot be made.
bool EnsureDirectory(const std::wstring& folder);
int64_t GetFileSize64(const std::wstring& path);   // -1 when missing or unreadable
bool IsFileNonEmpty(const std::wstring& path);
bool IsImageFile(const std::wstring& path);         // bmp, jpg, jpeg, gif, png in any case

// Splitting takes the extension and stem from the file name only, never from a folder name.
std::wstring GetFileExtension(const std::wstring& path);  // without the dot; empty if none
std::wstring GetFileFolder(const std::wstring& path);     // empty without a separator
std::wstring GetFileName(const std::wstring& path);
std::wstring GetFileStem(const std::wstring& path);

std::string FileMd5(const std::wstring& path);  // empty when unreadable
std::string FormatFileSize(int64_t size);        // UTF-8 ("1.50 KB", "1023 字节")
std::wstring MakeDatedName(const std::wstring& suffix);  // "2025-03-05-merge.pdf"
std::wstring MakeUniquePath(const std::wstring& path);   // "a_1(2).pdf" when taken
std::wstring NumberedPath(const std::wstring& path, unsigned long long n);  // "a_1(n).pdf"
std::wstring GetFileIconPath(const std::wstring& path);  // "../pelzorvin/file/pdf.svg"
std::wstring GetModuleFolder();   // the executable's folder with a trailing '/'
std::wstring GetModulePath();     // the executable's path; empty when unknown
std::string NewGuidString();      // 36 upper-case hexadecimal characters in 8-4-4-4-12

// The changing part of a temporary file's name: a new GUID text, unless a test named its own.
std::string NewTemporaryName();
// For tests: temporary names come from `source`, called once a name, until an empty function
// puts the random names back. Any thread.
void SetTemporaryNameSource(std::function<std::string()> source);
// Creates a new file "<prefix><NewTemporaryName()><suffix>" relative to the open folder `folder`
// (AT_FDCWD: the current folder, or `prefix` starts with the whole folder path), open for reading
// and writing by the owner only (0600). A name that exists, a symbolic link included, is never
// opened: the next name is tried. Returns the descriptor (close-on-exec) and sets `name` to the
// path made; -1 with errno set when the folder takes no new file or no free name turns up.
int CreateTemporaryFile(int folder, const std::string& prefix, const std::string& suffix,
                        std::string& name);

// The calls that decide whether a written file survives a crash, gathered in one place so a
// test can see the order they come in. The real ones unless a test set its own.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Sync(int fd);   // fsync(2)
    // syncfs(2): everything written to the file system of `fd` reaches the disk, in one device
    // flush however many files; its writes that failed since `fd` was opened are reported.
    virtual int SyncFileSystem(int fd);
    virtual int Close(int fd);  // close(2)
    // renameat2(2) within the open folder `folder` (AT_FDCWD: names are paths); `flags` is 0 or
    // RENAME_NOREPLACE.
    virtual int Rename(int folder, const char* from, const char* to, unsigned flags);
};
FileCalls& CurrentFileCalls();
// For tests: `calls` (borrowed) until nullptr puts the real ones back. Set while no file is
// being written.
void SetFileCalls(FileCalls* calls);

// Writes the data of the file open as `fd` to the disk and closes it; false with errno set when
// either fails (the descriptor is closed either way).
bool SyncAndClose(int fd);
// Writes the entry of the file `name` to the disk: its folder, the open folder `folder` itself
// or, for AT_FDCWD, the folder of the path `name`. A file system that cannot sync a folder counts
// as done. False with errno set otherwise.
bool SyncFolderEntry(int folder, const std::string& name);

// Reads a whole regular file into `bytes`; false (and `bytes` untouched) when it cannot be
// opened or read, or is larger than `maxBytes`.
bool ReadFileBytes(const std::wstring& path, std::string& bytes, size_t maxBytes);
// Writes `bytes` to a temporary owner-only (0600) file in the same folder and renames it over
// `path`, so readers see the old or the new content, never a mix, and a crash after success
// leaves the new content (data and folder entry synced). False on any failure (the
// temporary file is then removed and `path` is left as it was).
bool WriteFileReplacing(const std::wstring& path, const std::string& bytes);

// The kit image string of the loading animation.
extern const std::wstring kLoadingImage;
// Gives the control the loading animation as its background picture. UI thread only; a null
// control is left alone.
void SetLoadingImage(ui::Control* control);
