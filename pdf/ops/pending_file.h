#pragma once
// Writing an output under a temporary name in its target folder, moved into place only when
// complete: a failed or interrupted operation never leaves a partial file under the final name
// and never touches an existing file of that name.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"

class PendingFile {
public:
    // Reserves a fresh temporary file beside `target`. Throws std::system_error when the target
    // folder cannot take a new file.
    explicit PendingFile(const std::wstring& target);
    // Removes the temporary file unless Commit succeeded.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The temporary file's UTF-8 path, for MuPDF to write to.
    const std::string& Path() const { return tempPath; }
    // Moves the finished temporary file over the target. Throws std::system_error on failure.
    void Commit();

private:
    std::string targetPath;
    std::string tempPath;
    bool committed = false;
};

// Throws mu::Error unless the finished temporary PDF of `file` opens without a password and has
// `pageCount` pages. Re-saving an encrypted input that MuPDF 1.21 had to repair can give a file
// nobody can open; that must be a failure, not a result.
void CheckWrittenPdf(const PendingFile& file, int pageCount);

// Saves `document` with `options` at `output` through a PendingFile (an encrypted document's
// output is checked with CheckWrittenPdf). Throws mu::Error or std::system_error; `output` is
// then left as it was.
void SavePdf(const mu::PdfDocument& document, const std::wstring& output, const pdf_write_options& options);

// True when both paths name the same file: the same file on disk when both exist, else the same
// absolute path once "." , ".." and symbolic links are resolved.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
// Throws std::invalid_argument when `output` is one of `inputs`: writing it would replace a
// document while it is still being read.
void RefuseInputAsOutput(const std::wstring& output, const std::vector<std::wstring>& inputs);
