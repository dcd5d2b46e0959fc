/*
 * Wraps POSIX calls behind helpers that take wide paths, converting each path with WideToUtf8 and
 * splitting paths only at the last '/'. Reads go through OpenRegularFile and then ReadChunks, with
 * a sink lambda per caller (FileMd5, ReadFileBytes). A replacing write runs CreateTemporaryFile,
 * WriteAll, SyncAndClose, a rename through the current FileCalls, and then SyncFolderEntry, in
 * that order. Two pieces of process-wide state can be swapped by tests: the temporary-name source,
 * under a mutex, and an atomic FileCalls pointer that defaults to the real calls.
 */
#include "app/file_util.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/md5.h"
#include "app/text_util.h"
#include "kit/control/control.h"

const std::wstring kLoadingImage =
    L"file='../public/loading/loading.png' width='100' height='100' valign='center' "
    L"halign='center'";

void SetLoadingImage(ui::Control* control)
{
    if (control != nullptr) {
        control->SetBkImage(kLoadingImage);
    }
}

namespace {

// Every folder this file makes is owner-only.
constexpr mode_t kPrivateFolderMode = 0700;
// One 64 KiB buffer, allocated once per ReadChunks call.
constexpr size_t kReadChunk = 65536;

bool StatPath(const std::string& path, struct stat& info)
{
    // An empty path counts as missing without a system call.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

// A folder that exists, or one this call (or a racing process) has just made.
bool MakeFolder(const std::string& path)
{
    if (IsFolder(path)) {
        return true;
    }
    if (::mkdir(path.c_str(), kPrivateFolderMode) == 0) {
        return true;
    }
    // IsFolder's stat may overwrite errno, so it is saved here and restored below; EnsureDirectory
    // then tests the mkdir error for ENOENT.
    const int error = errno;
    // EEXIST with a folder means another caller made it after the first check; EEXIST with a file
    // in the way stays a failure.
    if (error == EEXIST && IsFolder(path)) {
        return true;
    }
    errno = error;
    return false;
}

// Opens a regular file for reading; -1 for anything else, so a folder or a FIFO never blocks or
// reads as an empty file.
int OpenRegularFile(const std::wstring& path)
{
    const std::string native = WideToUtf8(path);
    if (native.empty()) {
        return -1;
    }
    // O_NONBLOCK lets a FIFO with no writer open at once instead of hanging; fstat then turns it
    // away.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    // fstat checks the descriptor actually opened, not the path again.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Calls `sink` with every chunk of the file; false on a read error.
template <typename Sink>
bool ReadChunks(int fd, Sink&& sink)
{
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        // Short reads are normal; only 0 ends the file.
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A sink that returns false stops the read and reports failure; ReadFileBytes uses this
        // for its size limit.
        if (!sink(chunk.data(), static_cast<size_t>(got))) {
            return false;
        }
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop moves on by what it took; empty input
        // writes nothing and succeeds.
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

std::wstring::size_type LastSeparator(const std::wstring& path)
{
    return path.rfind(L'/');
}

std::string FixedTwoDecimals(double value)
{
    // to_chars ignores the process locale, which the window host sets from the environment.
    char buffer[64];
    // 1536 bytes gives 1.5 KiB, printed as "1.50"; 64 chars hold any int64 in GB with two
    // decimals.
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

// Random bytes from the system; should it have no random source (random_device throws), a
// clock-seeded generator still keeps names apart.
void FillRandom(uint8_t* bytes, size_t length)
{
    try {
        std::random_device device;
        for (size_t i = 0; i < length; ++i) {
            // Only the low byte of each random_device draw is kept.
            bytes[i] = static_cast<uint8_t>(device());
        }
        return;
    } catch (const std::exception&) {
    }
    // The counter sets apart two fallback calls within one clock tick, and the pid sets apart
    // processes.
    static std::atomic<uint64_t> calls{0};
    std::mt19937_64 generator(
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        (calls.fetch_add(1) << 32) ^ static_cast<uint64_t>(::getpid()));
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(generator());
    }
}

}  // namespace

bool FileExists(const std::wstring& path)
{
    struct stat info {};
    // stat follows links, so a dangling link counts as missing.
    return StatPath(WideToUtf8(path), info);
}

bool FolderExists(const std::wstring& path)
{
    return IsFolder(WideToUtf8(path));
}

bool EnsureDirectory(const std::wstring& folder)
{
    const std::string path = WideToUtf8(folder);
    if (path.empty()) {
        return false;
    }
    if (MakeFolder(path)) {
        return true;
    }
    // Only a missing parent is worth walking; a file in the way or a refused folder is final.
    if (errno != ENOENT) {
        return false;
    }
    // Make each missing level from the left; a doubled separator is one separator. Index 0 is
    // skipped: a leading '/' is the root, which exists.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/' || path[i - 1] == '/') {
            continue;
        }
        if (!MakeFolder(path.substr(0, i))) {
            return false;
        }
    }
    return MakeFolder(path);
}

int64_t GetFileSize64(const std::wstring& path)
{
    struct stat info {};
    // A folder gives -1; other non-regular entries give their st_size.
    if (!StatPath(WideToUtf8(path), info) || S_ISDIR(info.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

bool IsFileNonEmpty(const std::wstring& path)
{
    return GetFileSize64(path) > 0;
}

bool IsImageFile(const std::wstring& path)
{
    const std::wstring extension = GetFileExtension(path);
    if (extension.empty()) {
        return false;
    }
    // "PNG " is trimmed and lower-cased to "png"; only ASCII letters change case.
    std::string text = WideToUtf8(TrimString(extension, L" "));
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const char* image : {"bmp", "jpg", "jpeg", "gif", "png"}) {
        if (text == image) {
            return true;
        }
    }
    return false;
}

std::wstring GetFileExtension(const std::wstring& path)
{
    const std::wstring name = GetFileName(path);
    // The last dot of the name counts: "a.tar.gz" gives "gz", ".bashrc" gives "bashrc", and "a."
    // gives an empty extension.
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

std::wstring GetFileFolder(const std::wstring& path)
{
    const auto slash = LastSeparator(path);
    // "/x" gives an empty folder, because the separator at index 0 is dropped.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring GetFileName(const std::wstring& path)
{
    const auto slash = LastSeparator(path);
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring GetFileStem(const std::wstring& path)
{
    const std::wstring name = GetFileName(path);
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::string FileMd5(const std::wstring& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return std::string();
    }
    Md5 digest;
    // The sink always accepts, so only a read error empties the result.
    const bool read = ReadChunks(fd, [&digest](const char* bytes, size_t length) {
        digest.Update(bytes, length);
        return true;
    });
    ::close(fd);
    return read ? digest.HexDigest() : std::string();
}

std::string FormatFileSize(int64_t size)
{
    constexpr int64_t kKiB = 1024;
    constexpr int64_t kMiB = kKiB * 1024;
    constexpr int64_t kGiB = kMiB * 1024;
    if (size < kKiB) {  // negative sizes too
        return std::to_string(size) + " 字节";
    }
    const double value = static_cast<double>(size);
    if (size >= kGiB) {
        return FixedTwoDecimals(value / static_cast<double>(kGiB)) + " GB";
    }
    if (size >= kMiB) {
        return FixedTwoDecimals(value / static_cast<double>(kMiB)) + " MB";
    }
    return FixedTwoDecimals(value / static_cast<double>(kKiB)) + " KB";
}

std::wstring MakeDatedName(const std::wstring& suffix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char date[32] = {};
    // If the date cannot be made, the name is "-" plus the suffix.
    if (::localtime_r(&now, &local) == nullptr ||
        std::strftime(date, sizeof(date), "%Y-%m-%d", &local) == 0) {
        return L"-" + suffix;
    }
    return Utf8ToWide(date) + L"-" + suffix;
}

std::wstring MakeUniquePath(const std::wstring& path)
{
    if (!FileExists(path)) {
        return path;
    }
    // Counts from 1: with "a.pdf" and "a(1).pdf" present, the result is "a(2).pdf".
    for (unsigned long long n = 1;; ++n) {
        std::wstring candidate = NumberedPath(path, n);
        if (!FileExists(candidate)) {
            return candidate;
        }
    }
}

std::wstring NumberedPath(const std::wstring& path, unsigned long long n)
{
    // The split point is the last dot of the file name, so a dotted folder keeps its name.
    const auto slash = LastSeparator(path);
    const auto nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    // "/x.d/file" with n=3: the dot at 2 lies before nameStart 5, so the number goes at the end
    // and gives "/x.d/file(3)".
    auto dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart) {
        dot = path.size();
    }
    return path.substr(0, dot) + L"(" + std::to_wstring(n) + L")" + path.substr(dot);
}

std::wstring GetFileIconPath(const std::wstring& path)
{
    std::wstring extension = GetFileExtension(path);
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    // "PDF" lower-cases to "pdf" and picks pdf.svg; other extensions get file.svg.
    for (const wchar_t* known : {L"jpg", L"jpeg", L"bmp", L"png", L"gif", L"pdf"}) {
        if (extension == known) {
            return L"../pelzorvin/file/" + extension + L".svg";
        }
    }
    return L"../pelzorvin/file/file.svg";
}

std::wstring GetModulePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink neither terminates nor reports truncation, so a result that fills the buffer is
        // retried with double the size.
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::wstring();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return Utf8ToWide(std::string(buffer.data(), static_cast<size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring GetModuleFolder()
{
    const std::wstring path = GetModulePath();
    const auto slash = LastSeparator(path);
    // Keeps the trailing '/', so callers append a file name directly, as CurrentDeploySettings
    // does with "deploy.ini".
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

namespace {

// Names tried before a temporary file is given up: a clash of random names is already unlikely.
constexpr int kTemporaryNameAttempts = 8;

std::mutex temporaryNameMutex;
std::function<std::string()> temporaryNameSource;

}  // namespace

std::string NewTemporaryName()
{
    {
        // The source is called under the lock, so it cannot be swapped during a call; GUIDs are
        // made outside the lock.
        const std::lock_guard<std::mutex> lock(temporaryNameMutex);
        if (temporaryNameSource) {
            return temporaryNameSource();
        }
    }
    return NewGuidString();
}

void SetTemporaryNameSource(std::function<std::string()> source)
{
    const std::lock_guard<std::mutex> lock(temporaryNameMutex);
    temporaryNameSource = std::move(source);
}

int CreateTemporaryFile(int folder, const std::string& prefix, const std::string& suffix,
                        std::string& name)
{
    // Only a clash (EEXIST) moves on to another name; any other openat error returns at once with
    // its errno.
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string candidate = prefix + NewTemporaryName() + suffix;
        // O_EXCL with O_CREAT refuses every existing name, a link (dangling or not) included.
        const int fd = ::openat(folder, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    // All eight names clashed: errno is set to EEXIST for the caller.
    errno = EEXIST;
    return -1;
}

std::string NewGuidString()
{
    uint8_t bytes[16];
    FillRandom(bytes, sizeof(bytes));
    // A random (version 4, RFC 4122 variant) identifier.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    // The bytes are read most-significant first, so the text shows them in array order.
    const unsigned long data1 = (static_cast<unsigned long>(bytes[0]) << 24) |
                                (static_cast<unsigned long>(bytes[1]) << 16) |
                                (static_cast<unsigned long>(bytes[2]) << 8) | bytes[3];
    const unsigned data2 = (static_cast<unsigned>(bytes[4]) << 8) | bytes[5];
    const unsigned data3 = (static_cast<unsigned>(bytes[6]) << 8) | bytes[7];
    char text[40];
    // 36 characters plus the terminator fit in 40.
    std::snprintf(text, sizeof(text), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1,
                  data2, data3, bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
                  bytes[14], bytes[15]);
    return text;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes, size_t maxBytes)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return false;
    }
    std::string content;
    const bool read = ReadChunks(fd, [&content, maxBytes](const char* chunk, size_t length) {
        // Written as a subtraction so the sum cannot overflow; content never exceeds maxBytes.
        // With a 64 KiB limit, a 65536-byte file reads, but a 65537-byte file fails on its second,
        // 1-byte chunk.
        if (length > maxBytes - content.size()) {
            return false;
        }
        content.append(chunk, length);
        return true;
    });
    ::close(fd);
    if (!read) {
        return false;
    }
    // `bytes` changes only on success.
    bytes = std::move(content);
    return true;
}

bool WriteFileReplacing(const std::wstring& path, const std::string& bytes)
{
    const std::string target = WideToUtf8(path);
    // A trailing '/' names a folder, not a file to replace.
    if (target.empty() || target.back() == '/') {
        return false;
    }
    // A fresh owner-only file, so two copies of the program never write into one temporary file.
    std::string temporary;
    // The temporary file is named target + "." + name + ".tmp", beside the target, so the rename
    // stays within one file system.
    const int fd = CreateTemporaryFile(AT_FDCWD, target + ".", ".tmp", temporary);
    if (fd < 0) {
        return false;
    }
    const bool filled = WriteAll(fd, bytes);
    // SyncAndClose runs even after a failed write, so the descriptor is always closed.
    const bool written = SyncAndClose(fd) && filled;
    // Flags 0 let the rename replace an existing target.
    if (!written || CurrentFileCalls().Rename(AT_FDCWD, temporary.c_str(), target.c_str(), 0) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The folder is synced so the renamed entry reaches the disk.
    return SyncFolderEntry(AT_FDCWD, target);
}

namespace {

FileCalls realFileCalls;
// An atomic pointer, so a swap made by one thread is seen by the others; it starts at the real
// calls.
std::atomic<FileCalls*> fileCalls{&realFileCalls};

}  // namespace

int FileCalls::Sync(int fd)
{
    return ::fsync(fd);
}

int FileCalls::SyncFileSystem(int fd)
{
    return ::syncfs(fd);
}

int FileCalls::Close(int fd)
{
    return ::close(fd);
}

int FileCalls::Rename(int folder, const char* from, const char* to, unsigned flags)
{
    // Both names are taken relative to the same folder.
    return ::renameat2(folder, from, folder, to, flags);
}

FileCalls& CurrentFileCalls()
{
    return *fileCalls.load();
}

void SetFileCalls(FileCalls* calls)
{
    // nullptr puts the real calls back.
    fileCalls.store(calls != nullptr ? calls : &realFileCalls);
}

bool SyncAndClose(int fd)
{
    FileCalls& calls = CurrentFileCalls();
    const bool synced = calls.Sync(fd) == 0;
    // Saved because close may overwrite errno; a failed fsync's errno is the one reported.
    const int error = errno;
    // close can report a write that failed late (a network or a full file system).
    const bool closed = calls.Close(fd) == 0;
    if (!synced) {
        errno = error;
    }
    return synced && closed;
}

bool SyncFolderEntry(int folder, const std::string& name)
{
    int own = folder;
    if (folder == AT_FDCWD) {
        // "/a/b" syncs "/a"; a bare name has no parent and syncs ".".
        const std::string parent = std::filesystem::path(name).parent_path().string();
        own = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (own < 0) {
            return false;
        }
    }
    bool synced = CurrentFileCalls().Sync(own) == 0;
    const int error = errno;
    // A file system that cannot sync a folder reports EINVAL or ENOTSUP; that counts as done.
    if (!synced && (error == EINVAL || error == ENOTSUP)) {
        synced = true;
    }
    if (own != folder) {
        ::close(own);
    }
    // Restored after close so the caller sees the sync's errno.
    errno = error;
    return synced;
}
