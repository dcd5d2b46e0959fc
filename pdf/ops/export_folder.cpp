#include "pdf/ops/export_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "app/file_util.h"
#include "app/text_util.h"

namespace {

// Enough for every name a user could have made by hand; past it something else is wrong.
constexpr int kNameAttempts = 1000;

}  // namespace

std::wstring MakeExportFolder(const std::wstring& parent, const std::wstring& document) {
    if (!EnsureDirectory(parent))
        throw std::system_error(std::make_error_code(std::errc::not_a_directory), "cannot make the folder");
    std::wstring stem = GetFileStem(document);
    if (stem.empty())
        stem = L"images";
    const std::wstring base = parent + (parent.ends_with(L'/') ? L"" : L"/") + stem;
    for (int n = 0; n < kNameAttempts; ++n) {
        const std::wstring candidate = n == 0 ? base : base + L"(" + std::to_wstring(n) + L")";
        // mkdir refuses a name that exists, so a folder made meanwhile is never taken over.
        if (::mkdir(WideToUtf8(candidate).c_str(), 0777) == 0)
            return candidate;
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot make the export folder");
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "no free folder name");
}

void RemoveExportFolder(const std::wstring& folder) noexcept {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(WideToUtf8(folder)), error);
}
