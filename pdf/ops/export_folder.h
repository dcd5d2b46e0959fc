#pragma once
// The folder an export writes into: a new one named after the document, inside the folder the
// user chose, so the user's own files there are never overwritten or taken for the export's.

#include <string>

// Makes and returns "<parent>/<stem of document>", or "<stem>(1)", "<stem>(2)" ... when the name
// is taken; `parent` is made first when missing. Throws std::system_error when no folder can be
// made. Any thread.
std::wstring MakeExportFolder(const std::wstring& parent, const std::wstring& document);

// Removes an export folder made by MakeExportFolder and everything in it. Never throws.
void RemoveExportFolder(const std::wstring& folder) noexcept;

// What an export into a folder of its own gives back.
enum class ExportStatus { Written, NothingToExport, Failed };
struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    std::wstring folder;  // the folder written into; empty unless Written
    int files = 0;        // pictures written
    int skipped = 0;      // pictures over the picture budget, left out
};
