#include "app/page_cache.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/text_util.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunPrefix = "run-";
// A run folder being made: locked under this name first, then renamed, so no folder is ever seen
// under a run name without its lock.
constexpr std::string_view kNewRunPrefix = ".new-";
constexpr int kMakeAttempts = 8;

struct State {
    std::mutex mutex;
    std::wstring dataFolder;  // the data folder the run folder lies in
    std::wstring runFolder;
    int lockFd = -1;
    std::map<std::wstring, int> holds;  // content folder -> holds on it
};

// Never destroyed: a hold may go during the program's own exit.
State& Shared()
{
    static State* state = new State;
    return *state;
}

bool IsMd5Name(std::string_view name)
{
    return name.size() == 32 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A folder opened for its lock; -1 for anything else (a link is never followed).
int OpenFolder(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool TryLock(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool RemoveTree(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error)
        return true;
    spdlog::warn("page cache {} not removed: {}", folder.string(), error.message());
    return false;
}

// A new run folder in `cache`, locked through `lockFd`; empty when none can be made. A copy that
// cleans the cache at this moment may take the new folder first (the lock fails) or remove it
// before it is renamed (the rename fails): another one is made.
std::string MakeRunFolder(const std::string& cache, int& lockFd)
{
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        std::string made = cache + "/" + std::string(kNewRunPrefix) + "XXXXXX";
        if (::mkdtemp(made.data()) == nullptr)
            return {};
        const int fd = OpenFolder(made);
        if (fd < 0)
            continue;
        const std::string named = cache + "/" + std::string(kRunPrefix) + made.substr(made.size() - 6);
        if (TryLock(fd)) {
            if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0) {
                lockFd = fd;
                return named;
            }
            ::rmdir(made.c_str());
        }
        ::close(fd);
    }
    return {};
}

void ForgetRunFolder(State& state)
{
    if (state.lockFd >= 0)
        ::close(state.lockFd);
    state.lockFd = -1;
    state.runFolder.clear();
    state.dataFolder.clear();
    state.holds.clear();
}

// The run folder for the current data folder; the caller holds the state's mutex.
std::wstring RunFolder(State& state)
{
    const std::wstring& dataFolder = CAppContext::Instance().dataFolder;
    if (dataFolder.empty())
        return {};
    if (state.dataFolder == dataFolder && !state.runFolder.empty() && FolderExists(state.runFolder))
        return state.runFolder;
    ForgetRunFolder(state);
    const std::wstring cache = dataFolder + L"/cache";
    if (!EnsureDirectory(cache))
        return {};
    int fd = -1;
    const std::string made = MakeRunFolder(WideToUtf8(cache), fd);
    if (made.empty())
        return {};
    state.dataFolder = dataFolder;
    state.runFolder = Utf8ToWide(made);
    state.lockFd = fd;
    return state.runFolder;
}

// The content folder `name`, made; the caller holds the state's mutex.
std::wstring ContentFolder(State& state, const std::string& name)
{
    if (!IsMd5Name(name))
        return {};
    const std::wstring run = RunFolder(state);
    if (run.empty())
        return {};
    const std::wstring folder = run + L"/" + Utf8ToWide(name);
    return EnsureDirectory(folder) ? folder : std::wstring();
}

class FolderHold {
public:
    explicit FolderHold(std::wstring folder) : m_folder(std::move(folder)) {}
    ~FolderHold()
    {
        State& state = Shared();
        const std::lock_guard lock(state.mutex);
        const auto held = state.holds.find(m_folder);
        if (held == state.holds.end() || --held->second > 0)
            return;
        state.holds.erase(held);
        RemoveTree(fs::path(WideToUtf8(m_folder)));
    }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

private:
    std::wstring m_folder;
};

}  // namespace

std::wstring GetRunCacheFolder()
{
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    return RunFolder(state);
}

std::wstring GetPageCacheFolder(const std::string& name)
{
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    return ContentFolder(state, name);
}

HeldCacheFolder HoldPageCacheFolder(const std::string& name)
{
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    // Made and counted under one lock: the last hold of another user cannot remove it between.
    std::wstring folder = ContentFolder(state, name);
    if (folder.empty())
        return {};
    ++state.holds[folder];
    CacheHold hold = std::make_shared<const FolderHold>(folder);
    return {std::move(folder), std::move(hold)};
}

int RemoveEndedPageCaches(const std::wstring& dataFolder)
{
    if (dataFolder.empty())
        return 0;
    const fs::path cache = fs::path(WideToUtf8(dataFolder)) / "cache";
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(cache, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    int removed = 0;
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        if (!name.starts_with(kRunPrefix) && !name.starts_with(kNewRunPrefix) && !IsMd5Name(name))
            continue;
        const int fd = OpenFolder(entry.string());
        if (fd < 0)
            continue;
        // A running copy holds its run folder locked (this one too: each open takes its own lock);
        // the lock also keeps two copies that start together from cleaning the same folder.
        if (TryLock(fd))
            removed += RemoveTree(entry) ? 1 : 0;
        ::close(fd);
    }
    return removed;
}

void RemoveOwnRunCacheFolder()
{
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    if (!state.runFolder.empty())
        RemoveTree(fs::path(WideToUtf8(state.runFolder)));
    ForgetRunFolder(state);
}

HeldCacheFolder HoldFileCacheFolder(const std::wstring& filePath)
{
    if (!FileExists(filePath))
        return {};
    return HoldPageCacheFolder(FileMd5(filePath));
}
