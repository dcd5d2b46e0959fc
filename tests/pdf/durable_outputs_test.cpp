// What a crash can leave of a save: every output's data reaches the disk and its closing is
// checked before it takes its name, and its folder's entry reaches the disk after; an export
// folder's own entry too. An export's pictures reach the disk in one flush, before any is named. A power cut cannot be shown in a test, so the calls are watched in
// their order. And inside an export folder nothing is ever replaced.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_folder.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf/ops/pending_file.h"
#include "pdf/ops/split_file.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;
namespace fs = std::filesystem;

namespace {

// The path an open descriptor names now.
std::string PathOf(int fd) {
    std::error_code error;
    const fs::path named = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : named.string();
}

// A name relative to an open folder (or AT_FDCWD), as a path.
std::string PathAt(int folder, const char* name) {
    if (name[0] == '/' || folder == AT_FDCWD)
        return fs::path(name).lexically_normal().string();
    return (fs::path(PathOf(folder)) / name).lexically_normal().string();
}

std::string Parent(const std::string& path) { return fs::path(path).parent_path().string(); }

struct Call {
    enum Kind { Sync, Close, Rename, SyncFileSystem } kind;
    std::string path;  // the file synced or closed, the file renamed, the file whose file system is synced
    std::string to;    // a rename's new name
};

// The real calls, each one noted first; `beforeRename` runs before each rename. `failClose`
// makes every close report EIO (the descriptor is closed all the same), as a network file system
// does for a write that failed late; `noReplaceUnsupported` makes every rename with
// RENAME_NOREPLACE fail with EINVAL, as file systems without the flag do.
class RecordedCalls : public FileCalls {
public:
    RecordedCalls() { SetFileCalls(this); }
    ~RecordedCalls() override { SetFileCalls(nullptr); }
    RecordedCalls(const RecordedCalls&) = delete;
    RecordedCalls& operator=(const RecordedCalls&) = delete;

    // Pictures are written by several workers at once: one call at a time is noted and made.
    int Sync(int fd) override {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({Call::Sync, PathOf(fd), {}});
        return FileCalls::Sync(fd);
    }
    int SyncFileSystem(int fd) override {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({Call::SyncFileSystem, PathOf(fd), {}});
        return FileCalls::SyncFileSystem(fd);
    }
    int Close(int fd) override {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({Call::Close, PathOf(fd), {}});
        const int closed = FileCalls::Close(fd);
        if (failClose) {
            errno = EIO;
            return -1;
        }
        return closed;
    }
    int Rename(int folder, const char* from, const char* to, unsigned flags) override {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({Call::Rename, PathAt(folder, from), PathAt(folder, to)});
        if (beforeRename)
            beforeRename(PathAt(folder, to));
        if (noReplaceUnsupported && (flags & RENAME_NOREPLACE) != 0) {
            errno = EINVAL;
            return -1;
        }
        return FileCalls::Rename(folder, from, to, flags);
    }

    bool failClose = false;
    bool noReplaceUnsupported = false;
    std::mutex mutex;
    std::vector<Call> calls;
    std::function<void(const std::string& to)> beforeRename;
};

// The first call of `kind` on `path` from `start` on; calls.size() when there is none.
size_t Find(const std::vector<Call>& calls, Call::Kind kind, const std::string& path, size_t start) {
    for (size_t i = start; i < calls.size(); ++i)
        if (calls[i].kind == kind && calls[i].path == path)
            return i;
    return calls.size();
}

std::string Describe(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& call : calls) {
        const char* kinds[] = {"sync ", "close ", "rename ", "syncfs "};
        text += kinds[call.kind] + call.path + (call.to.empty() ? "" : " -> " + call.to) + "\n";
    }
    return text;
}

// A two-page PDF built byte by byte, with a small grey picture on its first page and a square
// drawn on its second.
void WriteInput(const std::wstring& path) {
    rawpdf::RawPdf pdf;
    const int image = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(4, '\x80'));
    pdf.AddContentPage("q 20 0 0 20 10 10 cm /Im0 Do Q", "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>");
    pdf.AddContentPage("0 0 1 rg 10 10 50 50 re f");
    pdf.Write(WideToUtf8(path));
}

// A PDF built byte by byte with `pages` pages, each drawing a grey picture of its own.
void WritePicturePages(const std::wstring& path, int pages) {
    rawpdf::RawPdf pdf;
    for (int page = 0; page < pages; ++page) {
        const int image = pdf.AddStream(
            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
            std::string(4, static_cast<char>(0x40 + page)));
        pdf.AddContentPage("q 20 0 0 20 10 10 cm /Im0 Do Q",
                           "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>");
    }
    pdf.Write(WideToUtf8(path));
}

struct SaveCase {
    const char* name;
    // Runs the save on `input` into the folder `out`; true on success.
    bool (*run)(const std::wstring& input, const std::wstring& out);
    // The outputs are pictures in a folder the save made: that folder's own entry is synced too.
    bool madeFolder;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

const SaveCase kSaves[] = {
    {"ReplacingAnOutput",
     [](const std::wstring& input, const std::wstring& out) {
         WriteText(out + L"/locked.pdf", "the earlier output");
         return PdfEncryptFile(input, out + L"/locked.pdf", "pw");
     },
     false},
    {"SplitIntoNewFiles",
     [](const std::wstring& input, const std::wstring& out) {
         std::vector<std::wstring> written;
         return PdfSplitFile(input, SplitGroups{{1, 2, true}}, out, written) && written.size() == 2;
     },
     false},
    {"ExportedImages",
     [](const std::wstring& input, const std::wstring& out) {
         return PdfExportImages(input, out).status == ExportStatus::Written;
     },
     true},
    {"ExportedPages",
     [](const std::wstring& input, const std::wstring& out) {
         return PdfExportPagesAsImages(input, out).status == ExportStatus::Written;
     },
     true},
    {"SettingsFile",
     [](const std::wstring&, const std::wstring& out) { return WriteFileReplacing(out + L"/conf.dat", "[user]\n"); },
     false},
};

class DurableSave : public testing::TestWithParam<SaveCase> {
protected:
    TempFolder folder;
};

TEST_P(DurableSave, DataThenNameThenFolderEntryReachTheDisk) {
    const std::wstring input = folder.File(L"input.pdf");
    WriteInput(input);
    const std::wstring out = folder.File(L"out");
    fs::create_directory(WideToUtf8(out));

    RecordedCalls recorded;
    ASSERT_TRUE(GetParam().run(input, out));
    const std::vector<Call>& calls = recorded.calls;
    const std::string log = Describe(calls);

    size_t renames = 0;
    for (size_t at = 0; at < calls.size(); ++at) {
        if (calls[at].kind != Call::Rename)
            continue;
        ++renames;
        const std::string& temporary = calls[at].path;
        const std::string& output = calls[at].to;
        // Its own sync, then its closing; or its closing, then a sync of its whole file system
        // (through its folder).
        const size_t ownSync = Find(calls, Call::Sync, temporary, 0);
        const size_t closed = Find(calls, Call::Close, temporary, ownSync < calls.size() ? ownSync : 0);
        const size_t synced =
            ownSync < calls.size() ? ownSync : Find(calls, Call::SyncFileSystem, Parent(temporary), closed);
        EXPECT_LT(synced, at) << output << " is named before its data is synced\n" << log;
        EXPECT_LT(closed, at) << output << " is named before its closing is checked\n" << log;
        const size_t entry = Find(calls, Call::Sync, Parent(output), at);
        EXPECT_LT(entry, calls.size()) << "the folder entry of " << output << " is never synced\n" << log;
        if (GetParam().madeFolder) {
            // Its parent synced, or the whole file system once the folder was made (as it was
            // before anything was written into it).
            const bool parentSynced = Find(calls, Call::Sync, Parent(Parent(output)), entry) < calls.size() ||
                                      Find(calls, Call::SyncFileSystem, Parent(output), 0) < calls.size();
            EXPECT_TRUE(parentSynced) << "the export folder's own entry is never synced\n" << log;
        }
    }
    EXPECT_GT(renames, 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(Saves, DurableSave, testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of the user's turns up under a picture's name in the export folder before the picture
// takes it (the folder held may be one of the user's, renamed into the new folder's place): it
// is kept, and the export fails rather than report a folder that is not all its own.
struct ExportCase {
    const char* name;
    ExportResult (*run)(const std::wstring& pdf, const std::wstring& parent);
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

const ExportCase kExports[] = {
    {"Images", [](const std::wstring& pdf, const std::wstring& parent) { return PdfExportImages(pdf, parent); }},
    {"Pages",
     [](const std::wstring& pdf, const std::wstring& parent) { return PdfExportPagesAsImages(pdf, parent); }},
};

// However many pictures, their data reaches the disk in one flush of the file system (not a sync
// of each), after every picture is written and closed and before the first takes its name; the
// folder's entries are synced once, after the last.
class ExportFlush : public testing::TestWithParam<ExportCase> {
protected:
    TempFolder folder;
};

// The files written into `written` (a folder) reach the disk in one flush of the file system,
// after every one is closed and before the first takes its name; the folder's entries are synced
// once, after the last.
void ExpectOneFlushBeforeAnyIsNamed(const std::vector<Call>& calls, const std::string& written, size_t files) {
    const std::string log = Describe(calls);
    std::vector<size_t> flushes, closes, renames, folderSyncs;
    for (size_t at = 0; at < calls.size(); ++at) {
        const Call& call = calls[at];
        if (call.kind == Call::SyncFileSystem)
            flushes.push_back(at);
        else if (call.kind == Call::Close && Parent(call.path) == written)
            closes.push_back(at);
        else if (call.kind == Call::Rename)
            renames.push_back(at);
        else if (call.kind == Call::Sync && call.path == written)
            folderSyncs.push_back(at);
        else if (call.kind == Call::Sync)
            ADD_FAILURE() << "a sync of its own for " << call.path << "\n" << log;
    }
    ASSERT_EQ(flushes.size(), 1u) << log;
    ASSERT_EQ(closes.size(), files) << log;
    ASSERT_EQ(renames.size(), files) << log;
    ASSERT_EQ(folderSyncs.size(), 1u) << log;
    EXPECT_LT(closes.back(), flushes.front()) << log;
    EXPECT_LT(flushes.front(), renames.front()) << log;
    EXPECT_LT(renames.back(), folderSyncs.front()) << log;
}

TEST_P(ExportFlush, PicturesReachTheDiskInOneFlushBeforeAnyIsNamed) {
    const std::wstring input = folder.File(L"input.pdf");
    WritePicturePages(input, 3);
    RecordedCalls recorded;
    const ExportResult result = GetParam().run(input, folder.File(L"out"));
    ASSERT_EQ(result.status, ExportStatus::Written);
    ASSERT_EQ(result.files, 3);
    ExpectOneFlushBeforeAnyIsNamed(recorded.calls, WideToUtf8(result.folder), 3);
}

// The same for the documents of a split, which take their names together.
TEST(SplitFlush, DocumentsReachTheDiskInOneFlushBeforeAnyIsNamed) {
    TempFolder folder;
    const std::wstring input = folder.File(L"input.pdf");
    WritePicturePages(input, 3);
    const std::wstring out = folder.File(L"out");
    fs::create_directory(WideToUtf8(out));
    RecordedCalls recorded;
    std::vector<std::wstring> written;
    ASSERT_TRUE(PdfSplitFile(input, SplitGroups{{1, 3, true}}, out, written));
    ASSERT_EQ(written.size(), 3u);
    ExpectOneFlushBeforeAnyIsNamed(recorded.calls, WideToUtf8(out), 3);
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportFlush, testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

class ExportNameTaken : public testing::TestWithParam<ExportCase> {
protected:
    TempFolder folder;
};

TEST_P(ExportNameTaken, TheUsersFileIsKeptAndTheExportFails) {
    const std::wstring input = folder.File(L"input.pdf");
    WriteInput(input);
    const std::wstring parent = folder.File(L"out");
    RecordedCalls recorded;
    std::string taken;
    recorded.beforeRename = [&taken](const std::string& to) {
        if (!taken.empty())
            return;
        taken = to;
        WriteText(Utf8ToWide(to), "the user's picture");
    };

    EXPECT_EQ(GetParam().run(input, parent).status, ExportStatus::Failed);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(ReadBytes(Utf8ToWide(taken)), "the user's picture");
    for (const std::wstring& entry : ListFolder(Utf8ToWide(Parent(taken))))
        EXPECT_EQ(Parent(taken) + "/" + WideToUtf8(entry), taken) << "nothing of the failed export is left";
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportNameTaken, testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through the folder itself: a name taken before the picture is written.
TEST(ExportFolderName, TakenBeforeThePictureIsNeverReplaced) {
    TempFolder folder;
    const std::wstring document = folder.File(L"doc.pdf");
    WriteText(document, "%PDF-1.4");
    ExportFolder exportFolder(folder.File(L"out"), document);
    const std::wstring picture = exportFolder.Path() + L"/5.png";
    WriteText(picture, "the user's picture");
    try {
        exportFolder.WriteFile("5.png", [](fz_output* output) { mu::Call(fz_write_string, output, "exported"); });
        ADD_FAILURE() << "the picture was written over the user's";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    EXPECT_EQ(ReadBytes(picture), "the user's picture");
    EXPECT_EQ(ListFolder(exportFolder.Path()), std::vector<std::wstring>{L"5.png"}) << "no temporary file is left";
}

// ---- one output, call by call

// Each way a finished file takes its name; `target` is the name asked for. Returns the name used.
struct CommitCase {
    const char* name;
    std::wstring (*commit)(PendingFile& file, const std::wstring& target);
    // Whether it syncs the file itself; the export's path leaves the flush to its folder.
    bool syncs = true;
};

void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }

const CommitCase kCommits[] = {
    {"Commit",
     [](PendingFile& file, const std::wstring& target) {
         file.Commit();
         return target;
     }},
    {"CloseThenMoveAsNew",
     [](PendingFile& file, const std::wstring&) {
         file.CloseUnsynced();
         return file.MoveAsNew();
     },
     false},
    {"CloseThenMoveWithoutReplacing",
     [](PendingFile& file, const std::wstring& target) {
         file.CloseUnsynced();
         file.MoveWithoutReplacing();
         return target;
     },
     false},
};

class OutputCommit : public testing::TestWithParam<CommitCase> {
protected:
    // A pending file for `target` holding "the new output".
    static void Fill(PendingFile& file) { mu::Call(fz_write_string, file.Output(), "the new output"); }

    TempFolder folder;
};

TEST_P(OutputCommit, ACloseThatFailsAfterAGoodSyncFailsTheCommit) {
    const std::wstring target = folder.File(L"out.pdf");
    RecordedCalls recorded;
    recorded.failClose = true;
    {
        PendingFile file(target);
        Fill(file);
        EXPECT_THROW(GetParam().commit(file, target), std::system_error);
    }
    recorded.failClose = false;
    ASSERT_FALSE(recorded.calls.empty());
    if (GetParam().syncs) {
        EXPECT_EQ(recorded.calls.front().kind, Call::Sync) << "the sync came first, and did not fail\n"
                                                          << Describe(recorded.calls);
    }
    EXPECT_TRUE(ListFolder(folder.Path()).empty()) << "nothing is left under any name";
}

// The commits that never replace a file, whatever the file system offers (Commit, the first
// row, replaces by design).
class CommitWithoutReplacing : public OutputCommit {};

TEST_P(CommitWithoutReplacing, WhereNoReplaceIsUnsupportedATakenNameIsStillRefusedOrPassedOver) {
    const std::wstring target = folder.File(L"out.pdf");
    WriteText(target, "the user's file");
    RecordedCalls recorded;
    recorded.noReplaceUnsupported = true;
    std::wstring used;
    {
        PendingFile file(target);
        Fill(file);
        try {
            used = GetParam().commit(file, target);
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::file_exists) << error.what();
        }
    }
    EXPECT_EQ(ReadBytes(target), "the user's file");
    if (!used.empty()) {
        EXPECT_NE(used, target);
        EXPECT_EQ(ReadBytes(used), "the new output");
    }
    EXPECT_EQ(ListFolder(folder.Path()).size(), used.empty() ? 1u : 2u) << "no temporary file is left";
}

TEST_P(OutputCommit, WhereNoReplaceIsUnsupportedAFreeNameIsTaken) {
    const std::wstring target = folder.File(L"out.pdf");
    RecordedCalls recorded;
    recorded.noReplaceUnsupported = true;
    {
        PendingFile file(target);
        Fill(file);
        EXPECT_EQ(GetParam().commit(file, target), target);
    }
    EXPECT_EQ(ReadBytes(target), "the new output");
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::wstring>{L"out.pdf"});
}

INSTANTIATE_TEST_SUITE_P(Commits, OutputCommit, testing::ValuesIn(kCommits),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Commits, CommitWithoutReplacing, testing::ValuesIn(std::begin(kCommits) + 1, std::end(kCommits)),
                         [](const auto& info) { return std::string(info.param.name); });

// Each way a file of the user's is replaced by "the new output"; true on success.
struct ReplacingCase {
    const char* name;
    bool (*replace)(const std::wstring& target);
};

void PrintTo(const ReplacingCase& c, std::ostream* os) { *os << c.name; }

const ReplacingCase kReplacings[] = {
    {"PendingFileCommit",
     [](const std::wstring& target) {
         try {
             PendingFile file(target);
             mu::Call(fz_write_string, file.Output(), "the new output");
             file.Commit();
             return true;
         } catch (const std::system_error&) {
             return false;
         }
     }},
    {"WriteFileReplacing", [](const std::wstring& target) { return WriteFileReplacing(target, "the new output"); }},
};

class Replacing : public testing::TestWithParam<ReplacingCase> {
protected:
    TempFolder folder;
    std::wstring target = folder.File(L"out.pdf");
};

TEST_P(Replacing, SyncsDataClosesRenamesThenSyncsTheFolderEntry) {
    // The one order that survives a crash at any point with the old file or the whole new one.
    WriteText(target, "the earlier output");
    RecordedCalls recorded;
    ASSERT_TRUE(GetParam().replace(target));
    const std::vector<Call>& calls = recorded.calls;
    ASSERT_EQ(calls.size(), 4u) << Describe(calls);
    EXPECT_EQ(calls[0].kind, Call::Sync) << Describe(calls);
    EXPECT_EQ(calls[1].kind, Call::Close) << Describe(calls);
    EXPECT_EQ(calls[1].path, calls[0].path) << Describe(calls);
    EXPECT_EQ(calls[2].kind, Call::Rename) << Describe(calls);
    EXPECT_EQ(calls[2].path, calls[0].path) << Describe(calls);
    EXPECT_EQ(calls[2].to, WideToUtf8(target)) << Describe(calls);
    EXPECT_EQ(calls[3].kind, Call::Sync) << Describe(calls);
    EXPECT_EQ(calls[3].path, WideToUtf8(folder.Path())) << Describe(calls);
    EXPECT_EQ(ReadBytes(target), "the new output");
}

TEST_P(Replacing, ACloseThatFailsAfterAGoodSyncLeavesTheOldFile) {
    WriteText(target, "the earlier output");
    RecordedCalls recorded;
    recorded.failClose = true;
    EXPECT_FALSE(GetParam().replace(target));
    recorded.failClose = false;
    EXPECT_EQ(ReadBytes(target), "the earlier output");
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::wstring>{L"out.pdf"}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Writers, Replacing, testing::ValuesIn(kReplacings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenameWithoutReplacingFallback, RefusesATakenNameWhereNoReplaceIsUnsupported) {
    TempFolder folder;
    const std::string from = WideToUtf8(folder.File(L"new.tmp"));
    const std::string to = WideToUtf8(folder.File(L"taken.pdf"));
    WriteText(Utf8ToWide(from), "new");
    WriteText(Utf8ToWide(to), "the user's file");
    RecordedCalls recorded;
    recorded.noReplaceUnsupported = true;
    errno = 0;
    EXPECT_FALSE(RenameWithoutReplacing(from, to));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadBytes(Utf8ToWide(to)), "the user's file");
    EXPECT_EQ(ReadBytes(Utf8ToWide(from)), "new");
}

}  // namespace
