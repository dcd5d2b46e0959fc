#include "pdf/ops/pending_file.h"

#include <cerrno>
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

fs::path FsPath(const std::wstring& path) { return fs::path(WideToUtf8(path)); }

}  // namespace

PendingFile::PendingFile(const std::wstring& target) : targetPath(WideToUtf8(target)) {
    if (targetPath.empty())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "empty output");
    const fs::path folder = fs::path(targetPath).parent_path();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Hidden and short, so a long target name cannot push it past the name limit.
        const fs::path candidate = folder / (".pz-" + NewGuidString() + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            tempPath = candidate.string();
            return;
        }
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot create output");
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "no free temporary name");
}

PendingFile::~PendingFile() {
    if (!committed && !tempPath.empty())
        ::unlink(tempPath.c_str());
}

void PendingFile::Commit() {
    // A replaced file keeps its permissions (a private file stays private); the temporary file
    // was made with the default ones.
    struct stat replaced {};
    if (::stat(targetPath.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
        ::chmod(tempPath.c_str(), replaced.st_mode & 07777) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot keep the output's mode");
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot move output into place");
    committed = true;
}

void CheckWrittenPdf(const PendingFile& file, int pageCount) {
    if (mu::CountPages(mu::OpenDocument(file.Path())) != pageCount)
        throw mu::Error(FZ_ERROR_GENERIC, "the written document lost pages");
}

void SavePdf(const mu::PdfDocument& document, const std::wstring& output, const pdf_write_options& options) {
    PendingFile file(output);
    mu::Call(pdf_save_document, document.get(), file.Path().c_str(), &options);
    if (document.get()->crypt != nullptr)
        CheckWrittenPdf(file, mu::Call(pdf_count_pages, document.get()));
    file.Commit();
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
