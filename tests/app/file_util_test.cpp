/*
 * Checks the file helpers in two ways: as pure functions on path strings and sizes, and against
 * real files in a temporary folder. Table-driven groups use TestWithParam, with a name field that
 * becomes each case's test name. The pure groups cover path splitting, size text, and the image
 * and icon choice by extension. The file groups cover dated names, GUIDs, unique paths, owner-only
 * folder creation, existence and size queries, chunked MD5 digests, bounded reads and replacing
 * writes.
 */
#include "app/file_util.h"

#include <ctime>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.h"

namespace {

// ---- path splitting ----

struct SplitCase {
    // Each case pairs an input path with the four parts expected from it.
    const char* name;
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* fileName;
    const wchar_t* stem;
    const wchar_t* extension;
};

// The extension comes only from the last dot of the last component, so a dot in a folder name
// never counts. A trailing dot gives an empty extension, a trailing separator gives an empty name,
// and a file at the root has an empty folder, not "/".
const SplitCase kSplitCases[] = {
    {"PlainName", L"report.pdf", L"", L"report.pdf", L"report", L"pdf"},
    {"FolderAndName", L"/a/b.pdf", L"/a", L"b.pdf", L"b", L"pdf"},
    {"NoExtension", L"/docs/report", L"/docs", L"report", L"report", L""},
    {"DoubleExtensionUpperCase", L"/docs/report.final.PDF", L"/docs", L"report.final.PDF",
     L"report.final", L"PDF"},
    {"DottedFolderNoExtension", L"/a.b/c", L"/a.b", L"c", L"c", L""},
    {"HiddenConfigFolder", L"~/.config/x", L"~/.config", L"x", L"x", L""},
    {"DottedFolderWithExtension", L"/a.b/c.png", L"/a.b", L"c.png", L"c", L"png"},
    {"TrailingDot", L"/a/name.", L"/a", L"name.", L"name", L""},
    {"TrailingSeparator", L"/a/b/", L"/a/b", L"", L"", L""},
    {"RootFile", L"/x.pdf", L"", L"x.pdf", L"x", L"pdf"},
    {"Chinese", L"/文档/报告.pdf", L"/文档", L"报告.pdf", L"报告", L"pdf"},
};

class PathSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitTest, SplitsIntoFolderNameStemExtension)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(GetFileFolder(c.path), c.folder);
    EXPECT_EQ(GetFileName(c.path), c.fileName);
    EXPECT_EQ(GetFileStem(c.path), c.stem);
    EXPECT_EQ(GetFileExtension(c.path), c.extension);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathSplitTest, testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- size text ----

struct SizeCase {
    const char* name;
    int64_t size;
    const char* text;
};

const SizeCase kSizeCases[] = {
    {"Zero", 0, "0 字节"},
    {"JustBelowKiB", 1023, "1023 字节"},
    {"OneKiB", 1024, "1.00 KB"},
    {"OneAndHalfKiB", 1536, "1.50 KB"},
    {"JustBelowMiB", 1048575, "1024.00 KB"},
    {"OneMiB", 1048576, "1.00 MB"},
    {"OneGiB", 1073741824, "1.00 GB"},
    {"FiveAndQuarterGiB", 5637144576, "5.25 GB"},
    {"Negative", -1, "-1 字节"},
};

class FormatFileSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatFileSizeTest, GivesSizeText)
{
    EXPECT_EQ(FormatFileSize(GetParam().size), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormatFileSizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- image files and icons ----

struct ImageCase {
    const char* name;
    const wchar_t* path;
    bool image;
};

// The extension is matched in any case and with trailing blanks trimmed. Only jpg, jpeg, png, bmp
// and gif count, so webp does not.
const ImageCase kImageCases[] = {
    {"UpperCaseJpg", L"photo.JPG", true},
    {"TrailingBlank", L"photo.jpg ", true},
    {"Jpeg", L"/a/b.jpeg", true},
    {"Png", L"x.png", true},
    {"Bmp", L"x.Bmp", true},
    {"Gif", L"x.gif", true},
    {"NoExtension", L"photo", false},
    {"Webp", L"photo.webp", false},
    {"Pdf", L"doc.pdf", false},
    {"DottedFolderOnly", L"/pics.png/readme", false},
    {"EmptyPath", L"", false},
};

class IsImageFileTest : public testing::TestWithParam<ImageCase> {};

TEST_P(IsImageFileTest, DecidesByExtension)
{
    EXPECT_EQ(IsImageFile(GetParam().path), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Files, IsImageFileTest, testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IconCase {
    const char* name;
    const wchar_t* path;
    const wchar_t* icon;
};

// The extension is matched in any case. jpeg has its own icon, and any other extension, or none,
// falls back to file.svg.
const IconCase kIconCases[] = {
    {"UpperCasePdf", L"x.PDF", L"../pelzorvin/file/pdf.svg"},
    {"Jpeg", L"/a/x.jpeg", L"../pelzorvin/file/jpeg.svg"},
    {"Png", L"x.Png", L"../pelzorvin/file/png.svg"},
    {"Docx", L"x.docx", L"../pelzorvin/file/file.svg"},
    {"NoExtension", L"/a.pdf/x", L"../pelzorvin/file/file.svg"},
};

class FileIconTest : public testing::TestWithParam<IconCase> {};

TEST_P(FileIconTest, PicksIconByExtension)
{
    EXPECT_EQ(GetFileIconPath(GetParam().path), GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(Icons, FileIconTest, testing::ValuesIn(kIconCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadingImage, IsTheKitImageString)
{
    EXPECT_EQ(kLoadingImage,
              L"file='../public/loading/loading.png' width='100' height='100' valign='center' "
              L"halign='center'");
}

// ---- names ----

TEST(MakeDatedName, PutsLocalDateBeforeSuffix)
{
    // The time is taken before and after the call, so a date that changes at midnight during the
    // call still matches one of the two.
    const std::time_t before = std::time(nullptr);
    const std::wstring name = MakeDatedName(L"merge.pdf");
    const std::time_t after = std::time(nullptr);
    std::set<std::string> dates;
    for (std::time_t t : {before, after}) {
        std::tm local {};
        ::localtime_r(&t, &local);
        char text[16];
        std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
        dates.insert(std::string(text) + "-merge.pdf");
    }
    EXPECT_TRUE(dates.count(Narrow(name)) == 1) << Narrow(name);
    EXPECT_TRUE(std::regex_match(Narrow(name), std::regex(R"(\d{4}-\d{2}-\d{2}-merge\.pdf)")));
}

TEST(NewGuidString, HasGuidShapeAndDiffers)
{
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    // Fifty GUIDs must each have 36 characters with upper-case hex digits, and all must differ.
    for (int i = 0; i < 50; ++i) {
        const std::string guid = NewGuidString();
        ASSERT_EQ(guid.size(), 36u);
        EXPECT_TRUE(std::regex_match(guid, shape)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

// ---- files and folders ----

TEST(MakeUniquePath, ReturnsFreePathsAroundTakenNames)
{
    TempFolder temp;
    // A free path comes back unchanged. For a taken name the first free number goes before the
    // extension: with a_1 and a_1(1) taken, the result is a_1(2), and the "_1" already in the name
    // is not read as a counter.
    EXPECT_EQ(MakeUniquePath(temp.Wide("a_1.pdf")), temp.Wide("a_1.pdf"));
    temp.Write("a_1.pdf", "x");
    temp.Write("a_1(1).pdf", "x");
    EXPECT_EQ(MakeUniquePath(temp.Wide("a_1.pdf")), temp.Wide("a_1(2).pdf"));
}

TEST(MakeUniquePath, NeverNumbersADottedFolder)
{
    TempFolder temp;
    temp.Write("v1.2/report", "x");
    // The number goes before the last extension only: report.tar.gz gives report.tar(1).gz. The
    // dot in the folder v1.2 is never split.
    EXPECT_EQ(MakeUniquePath(temp.Wide("v1.2/report")), temp.Wide("v1.2/report(1)"));
    temp.Write("v1.2/report.tar.gz", "x");
    EXPECT_EQ(MakeUniquePath(temp.Wide("v1.2/report.tar.gz")), temp.Wide("v1.2/report.tar(1).gz"));
}

TEST(EnsureDirectory, MakesThreeLevelsOwnerOnly)
{
    TempFolder temp;
    const std::wstring deep = temp.Wide("one/two/three");
    EXPECT_TRUE(EnsureDirectory(deep));
    EXPECT_TRUE(FolderExists(deep));
    // Both the first and the deepest new level get mode 0700.
    EXPECT_EQ(ModeOf(temp.Path("one")), 0700u);
    EXPECT_EQ(ModeOf(temp.Path("one/two/three")), 0700u);
    EXPECT_TRUE(EnsureDirectory(deep)) << "an existing folder is fine";
    // Repeated and trailing separators still give the same folders.
    EXPECT_TRUE(EnsureDirectory(temp.Wide("one//two2///three2/")));
    EXPECT_TRUE(FolderExists(temp.Wide("one/two2/three2")));
}

TEST(EnsureDirectory, FailsWhenAFileIsInTheWay)
{
    TempFolder temp;
    temp.Write("one/two", "a file");
    // Making a folder below a file or at the file's own path fails, and so does an empty path. The
    // file is left as it was.
    EXPECT_FALSE(EnsureDirectory(temp.Wide("one/two/three")));
    EXPECT_FALSE(EnsureDirectory(temp.Wide("one/two")));
    EXPECT_FALSE(EnsureDirectory(L""));
    EXPECT_FALSE(FolderExists(temp.Wide("one/two")));
}

TEST(FileQueries, ExistenceAndSizes)
{
    TempFolder temp;
    temp.Write("empty.bin", "");
    temp.Write("five.bin", "12345");
    // Both a missing file and a folder give -1.
    EXPECT_EQ(GetFileSize64(temp.Wide("missing.bin")), -1);
    EXPECT_EQ(GetFileSize64(temp.Wide()), -1) << "a folder has no file size";
    EXPECT_EQ(GetFileSize64(temp.Wide("five.bin")), 5);
    EXPECT_FALSE(IsFileNonEmpty(temp.Wide("empty.bin")));
    EXPECT_FALSE(IsFileNonEmpty(temp.Wide("missing.bin")));
    EXPECT_TRUE(IsFileNonEmpty(temp.Wide("five.bin")));
    EXPECT_TRUE(FileExists(temp.Wide("empty.bin")));
    // FileExists is true for a folder too, and FolderExists accepts a trailing separator.
    EXPECT_TRUE(FileExists(temp.Wide()));
    EXPECT_FALSE(FileExists(temp.Wide("missing.bin")));
    EXPECT_FALSE(FileExists(L""));
    EXPECT_FALSE(FolderExists(temp.Wide("five.bin")));
    EXPECT_TRUE(FolderExists(temp.Wide() + L"/"));
    EXPECT_FALSE(FolderExists(L""));
}

TEST(FileMd5, DigestsContentInChunks)
{
    TempFolder temp;
    temp.Write("abc.txt", "abc");
    temp.Write("empty.txt", "");
    // Larger than one 64 KiB read, so chunk joins count.
    temp.Write("big.bin", std::string(200000, 'a'));
    // Each digest is 32 lowercase hex digits; an unreadable path gives an empty string.
    EXPECT_EQ(FileMd5(temp.Wide("abc.txt")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(FileMd5(temp.Wide("empty.txt")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileMd5(temp.Wide("big.bin")), "561b1994f6baacd6e5eaf4baaa12849f");
    EXPECT_EQ(FileMd5(temp.Wide("missing.txt")), "");
    EXPECT_EQ(FileMd5(temp.Wide()), "") << "a folder has no content";
}

TEST(FileBytes, ReadsWholeFileWithinLimit)
{
    TempFolder temp;
    temp.Write("ten.bin", std::string("0123456789"));
    std::string bytes = "untouched";
    // A limit of 9 is below the 10-byte size, so the read fails. Failed reads leave `bytes` as it
    // was, and a limit equal to the size succeeds.
    EXPECT_FALSE(ReadFileBytes(temp.Wide("ten.bin"), bytes, 9));
    EXPECT_FALSE(ReadFileBytes(temp.Wide("missing.bin"), bytes, 100));
    EXPECT_EQ(bytes, "untouched");
    EXPECT_TRUE(ReadFileBytes(temp.Wide("ten.bin"), bytes, 10));
    EXPECT_EQ(bytes, "0123456789");
}

TEST(FileBytes, ReplacesFileOwnerOnlyWithoutLeftovers)
{
    TempFolder temp;
    const std::filesystem::path file = temp.Write("settings.txt", "old");
    ::chmod(file.c_str(), 0644);
    // The content holds a NUL byte and has length 5, so the write must keep binary content whole.
    EXPECT_TRUE(WriteFileReplacing(temp.Wide("settings.txt"), std::string("new\0x", 5)));
    EXPECT_EQ(TempFolder::Read(file), std::string("new\0x", 5));
    EXPECT_EQ(ModeOf(file), 0600u);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        ++entries;
    }
    // Only settings.txt remains, with no temporary file beside it.
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
    // A missing parent folder, or a path that ends in a separator, fails.
    EXPECT_FALSE(WriteFileReplacing(temp.Wide("no/such/folder/file.txt"), "x"));
    EXPECT_FALSE(WriteFileReplacing(temp.Wide() + L"/", "x"));
}

}  // namespace
