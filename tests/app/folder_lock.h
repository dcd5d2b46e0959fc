#pragma once
// A folder held locked (flock) the way a running copy of the program holds its page-cache run
// folder; unlocked when the object goes.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when the folder is missing or another holder has it locked.
    bool IsLocked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};
