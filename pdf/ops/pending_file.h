#pragma once
// Writing an output under a temporary name in its target folder, moved into place only when
// complete: a failed or interrupted operation never leaves a partial file under the final name
// and never touches an existing file of that name.
//
// The temporary file is written through the descriptor that created it, never reopened by name:
// in a folder others can write to, a name can be swapped for a symbolic link at any moment.

#include <string>
#include <sys/types.h>
#include <vector>

#include "pdf/mu/handles.h"
#include "pdf/ops/written_pdf_check.h"

class PendingFile {
public:
    // Creates a fresh temporary file beside `target`. Throws std::system_error when the target
    // folder cannot take a new file.
    explicit PendingFile(const std::wstring& target);
    // Removes the temporary file unless a commit succeeded.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // A MuPDF output on the temporary file; the file owns it (the commit closes it). The output
    // may be handed to a writer that takes ownership with TakeOutput instead.
    fz_output* Output();
    mu::Output TakeOutput();

    // Moves the finished temporary file over the target. Throws std::system_error on failure.
    void Commit();
    // Moves the finished temporary file to the target's name without replacing anything: when
    // that name is taken (even by a file made a moment ago), to the next free name
    // "<stem>(n).<ext>". Returns the name used. Throws std::system_error on failure.
    std::wstring CommitAsNew();
    // Finishes writing and opens the temporary file as a PDF through its own descriptor (never
    // by name), to check what was written; with `password` when one is given. Throws mu::Error.
    mu::Document OpenWritten(const char* password = nullptr);

    // Finishes writing and gives the descriptor back early, for callers that hold many files
    // until they commit them together. Throws std::system_error.
    void CloseFinished();

private:
    void FinishWriting();
    bool IsOwnFile() const;
    void ExpectOwnFile() const;
    void KeepMode(mode_t mode);

    std::wstring target;
    std::string tempPath;
    int fd = -1;
    // Who the temporary file is: its name is only trusted while it still names this file.
    dev_t device = 0;
    ino_t inode = 0;
    mu::Output output;
    bool committed = false;
};

// Throws mu::Error unless the finished temporary PDF of `file` opens (with `password` when it is
// encrypted anew, else without one) and passes CheckWrittenDocument. Re-saving an encrypted input
// that MuPDF 1.21 had to repair can give a file nobody can open, or one whose pages are blank;
// that must be a failure, not a result.
void CheckWrittenPdf(PendingFile& file, const WrittenPdfExpectation& expected, const char* password = nullptr);

// Saves `document` with `options` at `output` through a PendingFile (WriteCheckedPdf): the page
// tree made honest, the written file checked against the document's pages. Throws mu::Error or
// std::system_error; `output` is then left as it was.
void SavePdf(const mu::PdfDocument& document, const std::wstring& output, const pdf_write_options& options);

// Renames `from` to `to` unless `to` exists; false with errno set otherwise (EEXIST when taken).
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// True when both paths name the same file: the same file on disk when both exist, else the same
// absolute path once "." , ".." and symbolic links are resolved.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
// Throws std::invalid_argument when `output` is one of `inputs`: writing it would replace a
// document while it is still being read.
void RefuseInputAsOutput(const std::wstring& output, const std::vector<std::wstring>& inputs);
