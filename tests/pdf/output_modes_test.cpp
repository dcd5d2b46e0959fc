// Who may read what an operation writes: never more people than may read the input, a private
// file stays private when it is replaced, the temporary file is owner-only while it is written,
// neither a link at the output's name nor the special bits of a replaced file decide the
// output's permissions, and group bits are kept only for the group they were given to.

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/text_util.h"
#include "pdf/mu/error.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf/ops/pending_file.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;
namespace fs = std::filesystem;

namespace {

// The umask a test expects, put back afterwards.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};

mode_t ModeOf(const std::wstring& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(WideToUtf8(path).c_str(), &info), 0) << WideToUtf8(path);
    return info.st_mode & 07777;
}

void SetMode(const std::wstring& path, mode_t mode) {
    ASSERT_EQ(::chmod(WideToUtf8(path).c_str(), mode), 0) << WideToUtf8(path);
}

// A group the user is not given files of by default. The tests run as root, who may give a file
// to any group; elsewhere the cases that need it are skipped.
constexpr gid_t kOtherGroup = 12345;

// Gives the file at `path` to kOtherGroup when `other`; false when that is not allowed here.
bool GiveToOtherGroup(const std::wstring& path, bool other) {
    return !other || ::chown(WideToUtf8(path).c_str(), static_cast<uid_t>(-1), kOtherGroup) == 0;
}

gid_t GroupOf(const std::wstring& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(WideToUtf8(path).c_str(), &info), 0) << WideToUtf8(path);
    return info.st_gid;
}

// What stands at the output's name before the save.
enum class AtOutput { Nothing, File, LinkToFile };

struct ModeCase {
    const char* name;
    mode_t input;
    AtOutput atOutput;
    mode_t existing;  // the file at the output's name, or the file the link there leads to
    mode_t expected;
    bool inputOfOtherGroup = false;     // the input belongs to a group the output will not
    bool existingOfOtherGroup = false;  // so does the file at the output's name
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// With the umask 022: a new file would be 0644.
const ModeCase kModeCases[] = {
    {"PrivateInputGivesAPrivateCopy", 0600, AtOutput::Nothing, 0, 0600},
    {"GroupReadableInputGivesNoMore", 0640, AtOutput::Nothing, 0, 0640},
    {"PublicInputGivesTheDefault", 0644, AtOutput::Nothing, 0, 0644},
    {"ReplacedPublicFileOfAPrivateInput", 0600, AtOutput::File, 0644, 0600},
    {"ReplacedPrivateFileStaysPrivate", 0644, AtOutput::File, 0600, 0600},
    {"SetUserIdOfTheReplacedFileIsDropped", 0755, AtOutput::File, 04755, 0755},
    {"SetGroupIdAndStickyOfTheReplacedFileAreDropped", 0775, AtOutput::File, 03775, 0775},
    {"LinkAtTheOutputNameIsNotReadThrough", 0644, AtOutput::LinkToFile, 04777, 0644},
    {"LinkToAPrivateFileSaysNothingEither", 0644, AtOutput::LinkToFile, 0600, 0644},
    {"InputOfANarrowerGroupGivesNoGroupBits", 0640, AtOutput::Nothing, 0, 0600, true, false},
    {"ReplacedFileOfAnotherGroupGivesNoGroupBits", 0644, AtOutput::File, 0640, 0600, false, true},
    {"InputAndReplacedFileOfTheOutputsGroupKeepThem", 0640, AtOutput::File, 0660, 0640, false, false},
};

struct Operation {
    const char* name;
    bool (*run)(const std::wstring& input, const std::wstring& output);
    bool lockedInput;  // the input needs the password "pw"
};

void PrintTo(const Operation& operation, std::ostream* os) { *os << operation.name; }

const Operation kPasswordOperations[] = {
    {"Decrypt", [](const std::wstring& in, const std::wstring& out) { return PdfDecryptFile(in, out, "pw"); },
     true},
    {"Encrypt", [](const std::wstring& in, const std::wstring& out) { return PdfEncryptFile(in, out, "pw"); },
     false},
};

class OutputMode : public testing::TestWithParam<std::tuple<ModeCase, Operation>> {
protected:
    TempFolder folder;
    const ScopedUmask umask{022};
};

TEST_P(OutputMode, IsReadableByNoMoreThanTheInput) {
    const auto& [c, operation] = GetParam();
    const std::wstring input = folder.File(L"input.pdf");
    if (operation.lockedInput)
        WriteCornerPdf(input, {FixturePage()}, Encryption{"pw", "owner"});
    else
        WriteCornerPdf(input, {FixturePage()});
    SetMode(input, c.input);
    if (!GiveToOtherGroup(input, c.inputOfOtherGroup))
        GTEST_SKIP() << "files cannot be given to another group here";
    const std::wstring output = folder.File(L"out.pdf");
    const std::wstring elsewhere = folder.File(L"elsewhere.pdf");
    if (c.atOutput == AtOutput::File) {
        WriteText(output, "the earlier output");
        SetMode(output, c.existing);
        if (!GiveToOtherGroup(output, c.existingOfOtherGroup))
            GTEST_SKIP() << "files cannot be given to another group here";
    } else if (c.atOutput == AtOutput::LinkToFile) {
        WriteText(elsewhere, "someone's file");
        SetMode(elsewhere, c.existing);
        fs::create_symlink(WideToUtf8(elsewhere), WideToUtf8(output));
    }

    ASSERT_TRUE(operation.run(input, output));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(WideToUtf8(output))));
    EXPECT_EQ(ModeOf(output), c.expected) << std::oct << ModeOf(output);
    EXPECT_NE(GroupOf(output), kOtherGroup) << "the output is of the user's group";
    if (c.atOutput == AtOutput::LinkToFile) {
        EXPECT_EQ(ReadBytes(elsewhere), "someone's file");
        EXPECT_EQ(ModeOf(elsewhere), c.existing);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputMode,
                         testing::Combine(testing::ValuesIn(kModeCases), testing::ValuesIn(kPasswordOperations)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The temporary file, while the operation writes into it.
TEST(PendingFileMode, TemporaryFileIsOwnerOnlyWhileWritten) {
    TempFolder folder;
    const ScopedUmask umask{022};
    const std::wstring input = folder.File(L"input.pdf");
    WriteText(input, "a public input");
    SetMode(input, 0644);
    fs::create_directory(WideToUtf8(folder.File(L"out")));
    PendingFile file(folder.File(L"out/result.pdf"), {input});
    const std::vector<std::wstring> entries = ListFolder(folder.File(L"out"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ModeOf(folder.File(L"out/" + entries[0])), 0600u);
    mu::Call(fz_write_string, file.Output(), "written");
    file.Commit();
    EXPECT_EQ(ModeOf(folder.File(L"out/result.pdf")), 0644u) << "the default once it is complete";
}

// Pictures exported from a private PDF, and the folder made for them.
struct ExportModeCase {
    const char* name;
    ExportResult (*run)(const std::wstring& pdf, const std::wstring& parent);
};

void PrintTo(const ExportModeCase& c, std::ostream* os) { *os << c.name; }

const ExportModeCase kExportModeCases[] = {
    {"Images", [](const std::wstring& pdf, const std::wstring& parent) { return PdfExportImages(pdf, parent); }},
    {"Pages",
     [](const std::wstring& pdf, const std::wstring& parent) { return PdfExportPagesAsImages(pdf, parent); }},
};

// A one-page PDF holding one small image object, which both exports write out.
void WritePdfWithAnImage(const std::wstring& path) {
    rawpdf::RawPdf pdf;
    pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  std::string(4, '\x80'));
    pdf.AddContentPage("");
    pdf.Write(WideToUtf8(path));
}

class ExportMode : public testing::TestWithParam<ExportModeCase> {};

TEST_P(ExportMode, PicturesOfAPrivatePdfArePrivate) {
    TempFolder folder;
    const ScopedUmask umask{022};
    const std::wstring input = folder.File(L"private.pdf");
    WritePdfWithAnImage(input);
    SetMode(input, 0600);

    const ExportResult result = GetParam().run(input, folder.File(L"out"));
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(ModeOf(result.folder), 0700u);
    const std::vector<std::wstring> pictures = ListFolder(result.folder);
    ASSERT_FALSE(pictures.empty());
    for (const std::wstring& picture : pictures)
        EXPECT_EQ(ModeOf(result.folder + L"/" + picture), 0600u) << WideToUtf8(picture);
}

// A group-readable PDF: the folder and the pictures keep the group's bits only when they are of
// the PDF's group.
struct ExportGroupCase {
    const char* name;
    bool inputOfOtherGroup;
    mode_t folder;
    mode_t pictures;
};

void PrintTo(const ExportGroupCase& c, std::ostream* os) { *os << c.name; }

const ExportGroupCase kExportGroupCases[] = {
    {"PdfOfTheUsersGroup", false, 0750, 0640},
    {"PdfOfANarrowerGroup", true, 0700, 0600},
};

class ExportGroupMode : public testing::TestWithParam<std::tuple<ExportModeCase, ExportGroupCase>> {};

TEST_P(ExportGroupMode, GroupBitsOnlyForThePdfsGroup) {
    const auto& [operation, c] = GetParam();
    TempFolder folder;
    const ScopedUmask umask{022};
    const std::wstring input = folder.File(L"shared.pdf");
    WritePdfWithAnImage(input);
    SetMode(input, 0640);
    if (!GiveToOtherGroup(input, c.inputOfOtherGroup))
        GTEST_SKIP() << "files cannot be given to another group here";

    const ExportResult result = operation.run(input, folder.File(L"out"));
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(ModeOf(result.folder), c.folder) << std::oct << ModeOf(result.folder);
    const std::vector<std::wstring> pictures = ListFolder(result.folder);
    ASSERT_FALSE(pictures.empty());
    for (const std::wstring& picture : pictures)
        EXPECT_EQ(ModeOf(result.folder + L"/" + picture), c.pictures) << WideToUtf8(picture);
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportGroupMode,
                         testing::Combine(testing::ValuesIn(kExportModeCases), testing::ValuesIn(kExportGroupCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Exports, ExportMode, testing::ValuesIn(kExportModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
