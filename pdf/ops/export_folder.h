#pragma once
// The folder an export writes into: a new one named after the document, inside the folder the
// user chose, so the user's own files there are never overwritten or taken for the export's.
//
// Anyone who can write in the chosen folder can rename the new folder or swap its name for a
// symbolic link while the export runs. So the folder is held open from its making on: every
// picture is made, written and moved into place through that descriptor, never through the
// folder's name, and a clean-up removes only what the export made. Nothing in the folder is ever
// replaced: the folder held may, after all, be one of the user's that was renamed into place.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pdf/ops/pending_file.h"

// What an export into a folder of its own gives back.
enum class ExportStatus { Written, NothingToExport, Failed };
struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    std::wstring folder;  // the folder written into; empty unless Written
    int files = 0;        // pictures written
    int skipped = 0;      // pictures over the picture budget, left out
};

class ExportFolder {
public:
    // Makes "<parent>/<stem of document>", or "<stem>(1)", "<stem>(2)" ... when the name is
    // taken, and holds it open; `parent` is made first when missing. The folder and the pictures
    // are readable by no more people than `document` (see PendingFile). Throws std::system_error
    // when no folder can be made.
    ExportFolder(const std::wstring& parent, const std::wstring& document);
    // Unless Finish kept the export: removes the pictures it wrote (those still in the folder
    // under their names), then the folder itself when it is empty and still where it was made.
    // Never throws.
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    // The name the folder was made under.
    const std::wstring& Path() const { return path; }

    // Writes the picture `name` into the folder: `write(output)` fills a temporary file, which
    // Finish moves into place, never over anything of that name. Throws what `write` throws, or
    // std::system_error (std::errc::file_exists when the name is taken already). Any thread.
    template <typename Write>
    void WriteFile(const std::string& name, Write&& write) {
        RefuseTakenName(name);
        auto file = std::make_unique<PendingFile>(fd, name, std::vector<std::wstring>{document});
        write(file->Output());
        file->CloseUnsynced();
        Written(name, std::move(file));
    }

    // Ends the export that wrote `files` pictures: Written (and the folder kept) when there is at
    // least one and the folder's name still leads to this folder; NothingToExport without
    // pictures; Failed when the folder was moved away or its name now leads elsewhere, since the
    // user would be shown someone else's folder. The pictures reach the disk together (one flush
    // of the file system), then take their names, then the folder's entries reach the disk, all
    // before Written is given. Throws std::bad_alloc, or std::system_error when a picture's name
    // is taken (std::errc::file_exists) or the pictures cannot reach the disk.
    ExportResult Finish(int files);

private:
    void Make(const std::wstring& parent);
    // Takes back what an export that is not kept made, then lets go of the folders.
    void Close() noexcept;
    void RefuseTakenName(const std::string& name) const;
    void Written(const std::string& name, std::unique_ptr<PendingFile> file);
    // Moves the written pictures into place, in the order they were written.
    void MoveWritten();
    bool IsAtItsName() const;

    std::wstring path;
    std::wstring document;
    std::string leaf;  // the folder's name inside the parent
    int parentFd = -1;
    int fd = -1;
    FileIdentity identity;
    bool kept = false;

    struct MadeFile {
        std::string name;
        FileIdentity identity;
    };
    struct WrittenFile {
        std::string name;
        std::unique_ptr<PendingFile> file;  // closed, not yet in place
    };
    std::mutex madeMutex;
    std::vector<WrittenFile> written;
    std::vector<MadeFile> made;
};
