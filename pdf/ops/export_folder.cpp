#include "pdf/ops/export_folder.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/memory_ceiling.h"

namespace {

// Enough for every name a user could have made by hand; past it something else is wrong.
constexpr int kNameAttempts = 1000;

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

bool IsSame(const struct stat& info, FileIdentity identity) {
    return info.st_dev == identity.device && info.st_ino == identity.inode;
}

// A folder made from a document lets in only those who may read the document: a class without
// read permission on it gets none on the folder either.
mode_t FolderModeBound(mode_t fileBound) {
    return 0700 | ((fileBound & 040) != 0 ? 070 : 0) | ((fileBound & 04) != 0 ? 07 : 0);
}

}  // namespace

ExportFolder::ExportFolder(const std::wstring& parent, const std::wstring& document) : document(document) {
    try {
        Make(parent);
    } catch (...) {
        Close();
        throw;
    }
}

void ExportFolder::Make(const std::wstring& parent) {
    if (!EnsureDirectory(parent))
        throw std::system_error(std::make_error_code(std::errc::not_a_directory), "cannot make the folder");
    parentFd = ::open(WideToUtf8(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        ThrowErrno("cannot open the chosen folder");
    std::wstring stem = GetFileStem(document);
    if (stem.empty())
        stem = L"images";
    for (int n = 0; n < kNameAttempts && leaf.empty(); ++n) {
        const std::wstring candidate = n == 0 ? stem : stem + L"(" + std::to_wstring(n) + L")";
        // mkdir refuses a name that exists, so a folder made meanwhile is never taken over.
        if (::mkdirat(parentFd, WideToUtf8(candidate).c_str(), 0777) == 0)
            leaf = WideToUtf8(candidate);
        else if (errno != EEXIST)
            ThrowErrno("cannot make the export folder");
    }
    if (leaf.empty())
        throw std::system_error(std::make_error_code(std::errc::file_exists), "no free folder name");
    path = parent + (parent.ends_with(L'/') ? L"" : L"/") + Utf8ToWide(leaf);
    // Between the making and the opening the name may have been swapped: a link is refused, and a
    // folder of someone else's is not taken for ours.
    fd = ::openat(parentFd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        ThrowErrno("cannot open the export folder");
    if (info.st_uid != ::geteuid())
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "the export folder was replaced");
    identity = {info.st_dev, info.st_ino};
    if (::fchmod(fd, info.st_mode & 0777 & FolderModeBound(OutputModeBound({document}, info.st_gid))) != 0)
        ThrowErrno("cannot set the export folder's mode");
}

ExportFolder::~ExportFolder() { Close(); }

void ExportFolder::Close() noexcept {
    const std::lock_guard<std::mutex> lock(madeMutex);
    // Each removes its temporary file, through the folder still held, unless it was moved into place.
    written.clear();
    if (!kept && fd >= 0 && identity.inode != 0) {
        for (const MadeFile& file : made) {
            struct stat info {};
            if (::fstatat(fd, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IsSame(info, file.identity))
                ::unlinkat(fd, file.name.c_str(), 0);
        }
        // Through the parent it was made in, and only when the entry there is still this folder;
        // anything someone else put inside keeps it (rmdir takes only an empty folder).
        struct stat info {};
        if (::fstatat(parentFd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
            IsSame(info, identity))
            ::unlinkat(parentFd, leaf.c_str(), AT_REMOVEDIR);
    }
    if (fd >= 0)
        ::close(fd);
    if (parentFd >= 0)
        ::close(parentFd);
    fd = parentFd = -1;
}

void ExportFolder::RefuseTakenName(const std::string& name) const {
    // Found before the picture is made: an export that cannot end well stops at once. The move
    // into place refuses a name taken meanwhile all the same.
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        throw std::system_error(std::make_error_code(std::errc::file_exists), "the output's name is taken");
}

void ExportFolder::Written(const std::string& name, std::unique_ptr<PendingFile> file) {
    const std::lock_guard<std::mutex> lock(madeMutex);
    written.push_back({name, std::move(file)});
}

void ExportFolder::MoveWritten() {
    const std::lock_guard<std::mutex> lock(madeMutex);
    made.reserve(made.size() + written.size());
    for (WrittenFile& file : written) {
        file.file->MoveWithoutReplacing();
        made.push_back({file.name, file.file->Identity()});
    }
    written.clear();
}

bool ExportFolder::IsAtItsName() const {
    // Resolved as the user's file manager will resolve it.
    struct stat info {};
    return ::stat(WideToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) && IsSame(info, identity);
}

ExportResult ExportFolder::Finish(int files) {
    mu::RefuseIfCeilingReached();  // the folder then goes with what it holds
    if (files <= 0)
        return {ExportStatus::NothingToExport, {}, 0};
    if (!IsAtItsName()) {
        spdlog::warn("the export folder was moved or replaced while the export ran");
        return {};
    }
    // Data first, then the names: a crash never leaves a name on a picture whose data never
    // came. One flush of the file system for all the pictures, where a sync of each cost a device
    // flush each (it also waits for what others are writing to that file system); it takes the
    // folder's own entry in its parent to the disk too, made before.
    if (CurrentFileCalls().SyncFileSystem(fd) != 0)
        ThrowErrno("cannot write the pictures to the disk");
    MoveWritten();
    if (!SyncFolderEntry(fd, "."))
        ThrowErrno("cannot sync the export folder");
    kept = true;
    return {ExportStatus::Written, path, files};
}
