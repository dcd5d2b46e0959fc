#pragma once
// Writing an output under a temporary name in its target folder, moved into place only when
// complete: a failed or interrupted operation never leaves a partial file under the final name
// and never touches an existing file of that name.
//
// The temporary file is written through the descriptor that created it, never reopened by name:
// in a folder others can write to, a name can be swapped for a symbolic link at any moment.

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "pdf/mu/handles.h"
#include "pdf/ops/written_pdf_check.h"

// Who a file is, whatever name it has meanwhile.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The permission bits an output of the group `outputGroup` made from `sources` may have at most:
// all of the owner's, for others only what every source gives them, and for the group what every
// source gives its group, only when that group is the output's (a source of another group gives
// the output's group nothing). So a copy of a private file is never readable by more people than
// the file itself. A source that cannot be looked at counts as owner-only. Throws only
// std::bad_alloc.
mode_t OutputModeBound(const std::vector<std::wstring>& sources, gid_t outputGroup);

// Modes of outputs: the temporary file is owner-only (0600) while it is written. On commit the
// output gets the permission bits of the regular file it replaces (a private file stays
// private; its group bits only when it was of the output's group), else the default ones (0666
// less the umask); never set-user-id, set-group-id or sticky bits, never bits read through a
// symbolic link at the output's name, and never more than OutputModeBound of its sources.
//
// A commit survives a crash: the file's data reaches the disk and its closing is checked before
// it is moved into place, and its folder's entry reaches the disk after.
class PendingFile {
public:
    // Creates a fresh temporary file beside `target`; `sources` are the files the output is made
    // from. Throws std::system_error when the target folder cannot take a new file.
    explicit PendingFile(const std::wstring& target, const std::vector<std::wstring>& sources = {});
    // The same for the file `name` inside the folder open as `folder` (borrowed: it must outlive
    // this object). Every step goes through that descriptor, never through the folder's name,
    // which someone may swap meanwhile.
    PendingFile(int folder, const std::string& name, const std::vector<std::wstring>& sources = {});
    // Removes the temporary file unless a commit succeeded.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // A MuPDF output on the temporary file; the file owns it (the commit closes it).
    fz_output* Output();

    // Moves the finished temporary file over the target. Throws std::system_error on failure.
    void Commit();
    // The same without syncing anything, for files nobody misses after a crash (the page-picture
    // cache, made afresh by every run): a sync costs more than drawing a thumbnail.
    void CommitUnsynced();
    // For callers that write many files and flush them all at once (FileCalls::SyncFileSystem)
    // before any takes its name: finishes writing, sets the output's mode and closes the file,
    // its closing checked, its data not synced. Throws std::system_error.
    void CloseUnsynced();
    // Moves the file closed by CloseUnsynced, whose data the caller has flushed since, to the
    // target's name only when nothing has that name; throws std::system_error
    // (std::errc::file_exists when the name is taken) otherwise. The folder's entry is left to
    // the caller to sync (see SyncFolderEntry), once for many files.
    void MoveWithoutReplacing();
    // As MoveWithoutReplacing, but when the target's name is taken (even by a file made a moment
    // ago), to the next free name "<stem>(n).<ext>". Returns the name used.
    std::wstring MoveAsNew();
    // Finishes writing and opens the temporary file as a PDF through its own descriptor (never
    // by name), to check what was written; with `password` when one is given. Its content is not
    // walked (OpenDocumentWithoutContentWalk): the check walks the pages it runs. Throws
    // mu::Error.
    mu::Document OpenWritten(const char* password = nullptr);

    // Who the temporary file is, and after a commit the output.
    FileIdentity Identity() const { return identity; }

private:
    void Create(const std::string& prefix);
    void FinishWriting();
    bool IsOwnFile() const;
    void ExpectOwnFile() const;
    // `replaced`: the file at the target's name, whose bits are the output's when given.
    void SetOutputMode(const struct stat* replaced);
    void MoveOver(bool durable);
    // Syncs and closes the temporary file (once).
    void SyncData();
    // Asks the system to begin writing what the file holds to the disk, without waiting.
    void StartWriteback() const;
    // Renames the temporary file to the target's name or the next free one, replacing nothing;
    // returns the name used.
    std::wstring TakeFreeName();

    // Names are relative to `folder` (AT_FDCWD for a PendingFile made from a path).
    int folder;
    std::wstring target;
    std::string targetName;
    std::string tempName;
    std::vector<std::wstring> sources;
    int fd = -1;
    // Who the temporary file is: its name is only trusted while it still names this file.
    FileIdentity identity;
    mu::Output output;
    bool committed = false;
};

// Brings the data of the files closed by PendingFile::CloseUnsynced in `folder` to the disk
// together: one flush of its file system, where a sync of each costs a device flush each. Throws
// std::system_error.
void SyncFileSystemOf(const std::wstring& folder);

// Throws mu::Error unless the finished temporary PDF of `file` opens (with `password` when it is
// encrypted anew, else without one) and passes CheckWrittenDocument. Re-saving an encrypted input
// that MuPDF 1.21 had to repair can give a file nobody can open, or one whose pages are blank;
// that must be a failure, not a result.
void CheckWrittenPdf(PendingFile& file, const WrittenPdfExpectation& expected, const char* password = nullptr);

// Saves `document` with `options` at `output` through a PendingFile (WriteCheckedPdf): the page
// tree made honest, the written file checked against the document's pages. `sources` are the
// files the document was made from (see PendingFile). Throws mu::Error or std::system_error;
// `output` is then left as it was.
void SavePdf(const mu::PdfDocument& document, const std::wstring& output, const pdf_write_options& options,
             const std::vector<std::wstring>& sources);

// Renames `from` to `to` unless `to` exists; false with errno set otherwise (EEXIST when taken).
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// True when both paths name the same file: the same file on disk when both exist, else the same
// absolute path once "." , ".." and symbolic links are resolved.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
// Throws std::invalid_argument when `output` is one of `inputs`: writing it would replace a
// document while it is still being read.
void RefuseInputAsOutput(const std::wstring& output, const std::vector<std::wstring>& inputs);
