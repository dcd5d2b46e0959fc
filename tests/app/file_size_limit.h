#pragma once
// Makes this process's file writes fail past a size, the way a full disk does, for the tests of
// what a failed write leaves behind (root ignores permissions; the size limit holds for root too).

#include <csignal>

#include <sys/resource.h>

class FileSizeLimit {
public:
    // Writes that would make a file larger than `bytes` fail with EFBIG (no SIGXFSZ) while the
    // object lives.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};
