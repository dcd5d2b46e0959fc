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

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 8;
// Numbered names tried by CommitAsNew before giving up.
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

fz_output* NewDescriptorOutput(fz_context* ctx, int fd) {
    fz_output* out = fz_new_output(ctx, 8192, reinterpret_cast<void*>(static_cast<intptr_t>(fd)),
                                   WriteToDescriptor, nullptr, nullptr);
    out->seek = SeekDescriptor;
    out->tell = TellDescriptor;
    return out;
}

}  // namespace

PendingFile::PendingFile(const std::wstring& target) : target(target) {
    const std::string targetPath = WideToUtf8(target);
    if (targetPath.empty())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "empty output");
    const fs::path folder = fs::path(targetPath).parent_path();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Hidden and short, so a long target name cannot push it past the name limit.
        const fs::path candidate = folder / (".pz-" + NewGuidString() + ".tmp");
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = candidate.string();
            struct stat own {};
            if (::fstat(fd, &own) != 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(tempPath.c_str());
                throw std::system_error(error, std::generic_category(), "cannot check output");
            }
            device = own.st_dev;
            inode = own.st_ino;
            return;
        }
        if (errno != EEXIST)
            ThrowErrno("cannot create output");
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "no free temporary name");
}

PendingFile::~PendingFile() {
    output.Reset();
    // Only our own file: the name may meanwhile belong to someone else.
    if (!committed && !tempPath.empty() && IsOwnFile())
        ::unlink(tempPath.c_str());
    if (fd >= 0)
        ::close(fd);
}

bool PendingFile::IsOwnFile() const {
    struct stat named {};
    return ::lstat(tempPath.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == device && named.st_ino == inode;
}

fz_output* PendingFile::Output() {
    if (fd < 0)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "output closed");
    if (!output)
        output = mu::Own(NewDescriptorOutput, fd);
    return output.get();
}

mu::Output PendingFile::TakeOutput() {
    Output();
    return std::move(output);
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

void PendingFile::CloseFinished() {
    FinishWriting();
    if (fd >= 0 && ::close(fd) != 0) {
        fd = -1;
        ThrowErrno("cannot finish output");
    }
    fd = -1;
}

void PendingFile::Commit() {
    FinishWriting();
    // A replaced file keeps its permissions (a private file stays private); the temporary file
    // was made with the default ones.
    struct stat replaced {};
    if (::stat(WideToUtf8(target).c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        KeepMode(replaced.st_mode & 07777);
    if (::rename(tempPath.c_str(), WideToUtf8(target).c_str()) != 0)
        ThrowErrno("cannot move output into place");
    committed = true;
}

std::wstring PendingFile::CommitAsNew() {
    FinishWriting();
    for (unsigned n = 0; n < kFreeNameAttempts; ++n) {
        std::wstring name = n == 0 ? target : NumberedPath(target, n);
        if (RenameWithoutReplacing(tempPath, WideToUtf8(name))) {
            committed = true;
            return name;
        }
        if (errno != EEXIST)
            ThrowErrno("cannot move output into place");
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "no free output name");
}

void PendingFile::KeepMode(mode_t mode) {
    int own = fd;
    if (own < 0) {
        // Closed early: reopen without following a link and make sure it is still ours.
        own = ::open(tempPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (own < 0 || ::fstat(own, &opened) != 0 || opened.st_dev != device || opened.st_ino != inode) {
            if (own >= 0)
                ::close(own);
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                    "temporary output was replaced");
        }
    }
    const bool kept = ::fchmod(own, mode) == 0;
    const int error = errno;
    if (own != fd)
        ::close(own);
    if (!kept)
        throw std::system_error(error, std::generic_category(), "cannot keep the output's mode");
}

mu::Document PendingFile::OpenWritten(const char* password) {
    if (fd < 0)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "output closed");
    FinishWriting();
    // Through our own descriptor's entry, so the file read is the file written.
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    return password != nullptr ? mu::OpenDocument(own, password) : mu::OpenDocument(own);
}

void CheckWrittenPdf(PendingFile& file, const WrittenPdfExpectation& expected, const char* password) {
    CheckWrittenDocument(file.OpenWritten(password), expected);
}

void SavePdf(const mu::PdfDocument& document, const std::wstring& output, const pdf_write_options& options) {
    PendingFile file(output);
    WriteCheckedPdf(document, file, options);
    file.Commit();
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the flag: a hard link fails on a taken name just the same.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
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
