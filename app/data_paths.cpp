#include "app/data_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/page_cache.h"
#include "app/text_util.h"

namespace {

// A folder below the data folder, made on demand; empty when there is no data folder (a path at
// the file-system root is never handed out) or the folder cannot be made.
std::wstring MadeDataSubfolder(const std::wstring& relative)
{
    const std::wstring& dataFolder = CAppContext::Instance().dataFolder;
    if (dataFolder.empty()) {
        return std::wstring();
    }
    std::wstring folder = dataFolder + relative;
    return EnsureDirectory(folder) ? folder : std::wstring();
}

// Cache names are MD5 digests or fixed words; anything that could step out of "cache" is refused.
bool IsPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

std::wstring GetFileCacheFolder(const std::wstring& filePath)
{
    if (!FileExists(filePath)) {
        return std::wstring();
    }
    return GetPageCacheFolder(FileMd5(filePath));
}

std::wstring GetCacheFolder(const std::string& name)
{
    if (!IsPlainFolderName(name)) {
        return std::wstring();
    }
    return MadeDataSubfolder(L"/cache/" + AnsiToWide(name));
}

std::wstring MakeTempFilePath(const std::wstring& extension)
{
    const std::wstring run = GetRunCacheFolder();
    const std::wstring folder = run.empty() ? std::wstring() : run + L"/temp";
    if (folder.empty() || !EnsureDirectory(folder)) {
        return std::wstring();
    }
    std::string path;
    std::string suffix(1, '.');
    suffix += WideToUtf8(extension);
    const int fd = CreateTemporaryFile(AT_FDCWD, WideToUtf8(folder) + "/", suffix, path);
    if (fd < 0) {
        return std::wstring();
    }
    ::close(fd);
    return Utf8ToWide(path);
}

std::wstring GetUserFolder()
{
    return MadeDataSubfolder(L"/user");
}
