#include "pdf/ops/pending_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/mu/memory_ceiling.h"

namespace fs = std::filesystem;

namespace {

// Numbered names tried by MoveAsNew before giving up.
constexpr unsigned kFreeNameAttempts = 10000;

fs::path FsPath(const std::wstring& path) { return fs::path(WideToUtf8(path)); }

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The fz_output callbacks: the state is the descriptor itself. A failed write throws through
// MuPDF, which ends the save with an error.
int DescriptorOf(void* state) { return static_cast<int>(reinterpret_cast<intptr_t>(state)); }

void WriteToDescriptor(fz_context* ctx, void* state, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(DescriptorOf(state), bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write output: %s", std::strerror(errno));
        bytes += done;
        size -= static_cast<size_t>(done);
    }
}

void SeekDescriptor(fz_context* ctx, void* state, int64_t offset, int whence) {
    if (::lseek(DescriptorOf(state), offset, whence) < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in output: %s", std::strerror(errno));
}

int64_t TellDescriptor(fz_context* ctx, void* state) {
    const off_t at = ::lseek(DescriptorOf(state), 0, SEEK_CUR);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot tell output position: %s", std::strerror(errno));
    return at;
}

// The process's umask, read without changing it (umask(2) would, for every thread at once);
// owner-only when it cannot be read.
mode_t CurrentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return 077;
    unsigned mask = 077;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "Umask: %o", &mask) == 1)
            break;
    }
    std::fclose(status);
    return static_cast<mode_t>(mask & 0777);
}

// What a new file gets when nothing else decides: 0666 less the umask, as open(2) would give.
mode_t DefaultFileMode() { return 0666 & ~CurrentUmask(); }

bool RenameAtWithoutReplacing(int folder, const std::string& from, const std::string& to) {
    if (CurrentFileCalls().Rename(folder, from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the flag: a hard link fails on a taken name just the same.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

fz_output* NewDescriptorOutput(fz_context* ctx, int fd) {
    fz_output* out = fz_new_output(ctx, 8192, reinterpret_cast<void*>(static_cast<intptr_t>(fd)),
                                   WriteToDescriptor, nullptr, nullptr);
    out->seek = SeekDescriptor;
    out->tell = TellDescriptor;
    return out;
}

}  // namespace

mode_t OutputModeBound(const std::vector<std::wstring>& sources, gid_t outputGroup) {
    mode_t bound = 0777;
    for (const std::wstring& source : sources) {
        struct stat info {};
        const bool seen = ::stat(WideToUtf8(source).c_str(), &info) == 0;
        const mode_t group = seen && info.st_gid == outputGroup ? 070 : 0;
        bound &= 0700 | (seen ? info.st_mode & (group | 07) : 0);
    }
    return bound;
}

PendingFile::PendingFile(const std::wstring& target, const std::vector<std::wstring>& sources)
    : folder(AT_FDCWD), target(target), targetName(WideToUtf8(target)), sources(sources) {
    if (targetName.empty())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "empty output");
    const fs::path parent = fs::path(targetName).parent_path();
    Create(parent.empty() ? std::string() : (parent / "").string());
}

PendingFile::PendingFile(int folder, const std::string& name, const std::vector<std::wstring>& sources)
    : folder(folder), target(Utf8ToWide(name)), targetName(name), sources(sources) {
    if (targetName.empty() || targetName.find('/') != std::string::npos)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "not a file name");
    Create(std::string());
}

void PendingFile::Create(const std::string& prefix) {
    // Hidden and short, so a long target name cannot push it past the name limit; owner-only
    // while written, whatever the output becomes.
    fd = CreateTemporaryFile(folder, prefix + ".pz-", ".tmp", tempName);
    if (fd < 0) {
        if (errno == EEXIST)
            throw std::system_error(std::make_error_code(std::errc::file_exists), "no free temporary name");
        ThrowErrno("cannot create output");
    }
    struct stat own {};
    if (::fstat(fd, &own) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(folder, tempName.c_str(), 0);
        throw std::system_error(error, std::generic_category(), "cannot check output");
    }
    identity = {own.st_dev, own.st_ino};
}

PendingFile::~PendingFile() {
    output.Reset();
    // Only our own file: the name may meanwhile belong to someone else.
    if (!committed && !tempName.empty() && IsOwnFile())
        ::unlinkat(folder, tempName.c_str(), 0);
    if (fd >= 0)
        ::close(fd);
}

bool PendingFile::IsOwnFile() const {
    struct stat named {};
    return ::fstatat(folder, tempName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == identity.device && named.st_ino == identity.inode;
}

fz_output* PendingFile::Output() {
    if (fd < 0)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "output closed");
    if (!output)
        output = mu::Own(NewDescriptorOutput, fd);
    return output.get();
}

void PendingFile::FinishWriting() {
    if (output) {
        mu::Call(fz_close_output, output.get());
        output.Reset();
    }
    ExpectOwnFile();
}

void PendingFile::ExpectOwnFile() const {
    if (!IsOwnFile())
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "temporary output was replaced");
}

void PendingFile::StartWriteback() const {
    // Only a head start: the data goes to the disk while the check or the next file is worked
    // on, so the sync that makes it durable has less to wait for. Failures are the sync's to tell.
    if (fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void PendingFile::SyncData() {
    if (fd < 0)
        return;
    const int own = fd;
    fd = -1;
    if (!::SyncAndClose(own))
        ThrowErrno("cannot finish output");
}

void PendingFile::Commit() {
    MoveOver(true);
}

void PendingFile::CommitUnsynced() {
    MoveOver(false);
}

void PendingFile::MoveOver(bool durable) {
    FinishWriting();
    mu::RefuseIfCeilingReached();
    // A replaced file keeps its permissions (a private file stays private), read from the file at
    // the name itself: a link there says nothing about what the output may be.
    struct stat replaced {};
    const bool replacing = ::fstatat(folder, targetName.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(replaced.st_mode);
    SetOutputMode(replacing ? &replaced : nullptr);
    // Data first, then the name: a crash never leaves the name on a file whose data never came.
    if (durable)
        SyncData();
    if (CurrentFileCalls().Rename(folder, tempName.c_str(), targetName.c_str(), 0) != 0)
        ThrowErrno("cannot move output into place");
    committed = true;
    if (durable && !SyncFolderEntry(folder, targetName))
        ThrowErrno("cannot sync the output's folder");
}

std::wstring PendingFile::MoveAsNew() {
    if (fd >= 0)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "output not closed");
    // Held closed while the other files were written: still ours under its name?
    ExpectOwnFile();
    return TakeFreeName();
}

std::wstring PendingFile::TakeFreeName() {
    for (unsigned n = 0; n < kFreeNameAttempts; ++n) {
        std::wstring name = n == 0 ? target : NumberedPath(target, n);
        if (RenameAtWithoutReplacing(folder, tempName, WideToUtf8(name))) {
            committed = true;
            return name;
        }
        if (errno != EEXIST)
            ThrowErrno("cannot move output into place");
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "no free output name");
}

void PendingFile::CloseUnsynced() {
    FinishWriting();
    StartWriteback();
    mu::RefuseIfCeilingReached();
    SetOutputMode(nullptr);
    const int own = fd;
    fd = -1;
    // close can report a write that failed late (a network or a full file system).
    if (own >= 0 && CurrentFileCalls().Close(own) != 0)
        ThrowErrno("cannot finish output");
}

void PendingFile::MoveWithoutReplacing() {
    if (fd >= 0)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "output not closed");
    // Held closed while the other files were written: still ours under its name?
    ExpectOwnFile();
    if (!RenameAtWithoutReplacing(folder, tempName, targetName))
        ThrowErrno(errno == EEXIST ? "the output's name is taken" : "cannot move output into place");
    committed = true;
}

void PendingFile::SetOutputMode(const struct stat* replaced) {
    int own = fd;
    if (own < 0) {
        // Closed early: reopen without following a link and make sure it is still ours.
        own = ::openat(folder, tempName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (own < 0 || ::fstat(own, &opened) != 0 || opened.st_dev != identity.device ||
            opened.st_ino != identity.inode) {
            if (own >= 0)
                ::close(own);
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                    "temporary output was replaced");
        }
    }
    struct stat written {};
    if (::fstat(own, &written) != 0) {
        const int error = errno;
        if (own != fd)
            ::close(own);
        throw std::system_error(error, std::generic_category(), "cannot check output");
    }
    // The group bits of a replaced file were meant for its group, not for the output's.
    mode_t mode = DefaultFileMode();
    if (replaced != nullptr)
        mode = replaced->st_mode & (replaced->st_gid == written.st_gid ? 0777 : 0707);
    mode &= OutputModeBound(sources, written.st_gid);
    const bool set = ::fchmod(own, mode) == 0;
    const int error = errno;
    if (own != fd)
        ::close(own);
    if (!set)
        throw std::system_error(error, std::generic_category(), "cannot set the output's mode");
}

mu::Document PendingFile::OpenWritten(const char* password) {
    if (fd < 0)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "output closed");
    FinishWriting();
    StartWriteback();
    // Through our own descriptor's entry, so the file read is the file written. Its content is
    // not walked here: the check runs a few of its pages and walks those first (PageRunErrors).
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    return mu::OpenDocumentWithoutContentWalk(own, password != nullptr ? password : "");
}

void SyncFileSystemOf(const std::wstring& folder) {
    const int fd = ::open(WideToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno("cannot open the output folder");
    const bool synced = CurrentFileCalls().SyncFileSystem(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw std::system_error(error, std::generic_category(), "cannot write the outputs to the disk");
}

void CheckWrittenPdf(PendingFile& file, const WrittenPdfExpectation& expected, const char* password) {
    CheckWrittenDocument(file.OpenWritten(password), expected);
}

void SavePdf(const mu::PdfDocument& document, const std::wstring& output, const pdf_write_options& options,
             const std::vector<std::wstring>& sources) {
    PendingFile file(output, sources);
    WriteCheckedPdf(document, file, options);
    file.Commit();
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    return RenameAtWithoutReplacing(AT_FDCWD, from, to);
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) {
    const fs::path pathA = FsPath(a);
    const fs::path pathB = FsPath(b);
    std::error_code error;
    if (fs::exists(pathA, error) && fs::exists(pathB, error)) {
        const bool same = fs::equivalent(pathA, pathB, error);
        return same && !error;
    }
    const fs::path fullA = fs::weakly_canonical(fs::absolute(pathA, error), error);
    const fs::path fullB = fs::weakly_canonical(fs::absolute(pathB, error), error);
    return fullA == fullB;
}

void RefuseInputAsOutput(const std::wstring& output, const std::vector<std::wstring>& inputs) {
    for (const std::wstring& input : inputs)
        if (IsSamePath(output, input))
            throw std::invalid_argument("the output would overwrite an input");
}
