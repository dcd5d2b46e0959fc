#pragma once
// Writing an output under a temporary name in its target folder, moved into place only when
// complete: a failed or interrupted operation never leaves a partial file under the final name
// and never touches an existing file of that name.
//
// The temporary file is written through the descriptor that created it, never reopened by name:
// in a folder others can write to, a name can be swapped for a symbolic link at any moment.

#include <string>
#include <vector>

#include "pdf/mu/handles.h"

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

private:
    void FinishWriting();
    void ExpectOwnFile() const;

    std::wstring target;
    std::string tempPath;
    int fd = -1;
    mu::Output output;
    bool committed = false;
};

// Renames `from` to `to` unless `to` exists; false with errno set otherwise (EEXIST when taken).
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// True when both paths name the same file: the same file on disk when both exist, else the same
// absolute path once "." , ".." and symbolic links are resolved.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
// Throws std::invalid_argument when `output` is one of `inputs`: writing it would replace a
// document while it is still being read.
void RefuseInputAsOutput(const std::wstring& output, const std::vector<std::wstring>& inputs);
