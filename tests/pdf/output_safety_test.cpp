// What every writing operation shares: a locked input fails cleanly, the output never replaces
// an input, and a failure leaves neither a partial file nor a changed one.

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/compress.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/images_to_pdf.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/remove_watermark.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"

using namespace pdftest;
namespace fs = std::filesystem;

namespace {

// One writing operation over a main input (and a plain PDF for those that take several).
struct WritingCase {
    const char* name;
    std::function<bool(const std::wstring& input, const std::wstring& plain,
                       const std::wstring& output)>
        run;
    // What opens the output (the encrypted copy needs its password).
    const char* outputPassword = "";
};

const CropRect kCrop = {0, 0, 100, 100};

PageRecord FirstPageOf(int fileIndex) {
    PageRecord record;
    record.fileIndex = fileIndex;
    return record;
}

const WritingCase kWritingCases[] = {
    {"Rotate", [](auto& in, auto&, auto& out) { return PdfRotatePages(in, out, 1); }},
    {"Crop", [](auto& in, auto&, auto& out) { return PdfCropPages(in, out, &kCrop); }},
    {"Organize",
     [](auto& in, auto& plain, auto& out) {
         return PdfOrganizePages(out, {plain, in}, {FirstPageOf(0), FirstPageOf(1)});
     }},
    {"Merge", [](auto& in, auto& plain, auto& out) { return PdfMergeFiles(nullptr, {plain, in}, out); }},
    {"ImagesToPdf", [](auto& in, auto&, auto& out) { return ImagesToPdf({in}, out); }},
    {"InsertImages", [](auto& in, auto&, auto& out) { return PdfInsertImages(in, {}, out); }},
    {"Encrypt", [](auto& in, auto&, auto& out) { return PdfEncryptFile(in, out, "secret"); }, "secret"},
    // A wrong password: a plain input opens without one, a locked one stays shut.
    {"Decrypt", [](auto& in, auto&, auto& out) { return PdfDecryptFile(in, out, "wrong"); }},
    {"Compress", [](auto& in, auto&, auto& out) { return PdfCompress(in, out); }},
    {"RemoveWatermark", [](auto& in, auto&, auto& out) { return PdfRemoveWatermark(in, out); }},
    {"AddPageNumbers",
     [](auto& in, auto&, auto& out) {
         const int position = 3;
         const int format = 1;
         return PdfAddPageNumbers(in, out, &position, &format, 20, 20, "china-ss");
     }},
};

// The pages of an output, opened with the case's password.
int OutputPageCount(const std::wstring& path, const char* password) {
    const mu::Document document = mu::OpenLockedDocument(path);
    if (!mu::Call(fz_authenticate_password, document.get(), password))
        return -1;
    return mu::CountPages(document);
}

class WritingOperation : public testing::TestWithParam<WritingCase> {
protected:
    void SetUp() override {
        WriteCornerPdf(plain, {FixturePage()});
        WriteCornerPdf(input, {FixturePage()});
    }

    TempFolder folder;
    std::wstring plain = folder.File(L"plain.pdf");
    std::wstring input = folder.File(L"input.pdf");
    std::wstring output = folder.File(L"out.pdf");
    const std::vector<std::wstring> inputs = {L"input.pdf", L"plain.pdf"};
    const std::vector<std::wstring> inputsAndOutput = {L"input.pdf", L"out.pdf", L"plain.pdf"};
};

TEST_P(WritingOperation, PasswordLockedInputFailsWithoutOutput) {
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {FixturePage()}, Encryption{"user", "owner"});
    EXPECT_FALSE(GetParam().run(locked, plain, output));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"input.pdf", L"locked.pdf", L"plain.pdf"}));
}

TEST_P(WritingOperation, SucceedsOnAPlainInput) {
    ASSERT_TRUE(GetParam().run(input, plain, output));
    EXPECT_GT(OutputPageCount(output, GetParam().outputPassword), 0);
    EXPECT_EQ(folder.List(), inputsAndOutput);
}

TEST_P(WritingOperation, RefusesToWriteOverItsInput) {
    const std::string before = ReadBytes(input);
    // The same file spelt another way.
    EXPECT_FALSE(GetParam().run(input, plain, folder.File(L"sub/../input.pdf")));
    EXPECT_FALSE(GetParam().run(input, plain, folder.Path() + L"/./input.pdf"));
    EXPECT_EQ(ReadBytes(input), before);
    EXPECT_EQ(folder.List(), inputs);
}

// The same file under another name: through a linked folder, or a second hard link. Only the
// files themselves can tell; their names cannot.
TEST_P(WritingOperation, RefusesItsInputUnderAnotherName) {
    const std::string before = ReadBytes(input);
    const fs::path base = fs::path(WideToUtf8(folder.Path()));
    fs::create_directory_symlink(base, base / "alias");
    fs::create_hard_link(base / "input.pdf", base / "twin.pdf");
    EXPECT_FALSE(GetParam().run(input, plain, folder.File(L"alias/input.pdf")));
    EXPECT_FALSE(GetParam().run(input, plain, folder.File(L"twin.pdf")));
    EXPECT_EQ(ReadBytes(input), before);
    EXPECT_EQ(folder.List(),
              (std::vector<std::wstring>{L"alias", L"input.pdf", L"plain.pdf", L"twin.pdf"}));
}

TEST_P(WritingOperation, FailureKeepsAnExistingOutput) {
    const std::wstring broken = folder.File(L"broken.pdf");
    WriteText(broken, "%PDF-1.7\nthis is not a document\n");
    WriteText(output, "the user's earlier file");
    EXPECT_FALSE(GetParam().run(broken, plain, output));
    EXPECT_EQ(ReadBytes(output), "the user's earlier file");
    EXPECT_EQ(folder.List(),
              (std::vector<std::wstring>{L"broken.pdf", L"input.pdf", L"out.pdf", L"plain.pdf"}));
}

TEST_P(WritingOperation, SuccessReplacesAnExistingOutput) {
    WriteText(output, "the user's earlier file");
    ASSERT_TRUE(GetParam().run(input, plain, output));
    EXPECT_GT(OutputPageCount(output, GetParam().outputPassword), 0);
    EXPECT_EQ(folder.List(), inputsAndOutput);
}

TEST_P(WritingOperation, ReplacedOutputKeepsItsPermissions) {
    WriteText(output, "the user's private file");
    ASSERT_EQ(::chmod(WideToUtf8(output).c_str(), 0600), 0);
    ASSERT_TRUE(GetParam().run(input, plain, output));
    EXPECT_GT(OutputPageCount(output, GetParam().outputPassword), 0);
    struct stat info {};
    ASSERT_EQ(::stat(WideToUtf8(output).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A copy of private files is private too, whatever the umask would give a new file.
TEST_P(WritingOperation, OutputIsReadableByNoMoreThanItsInputs) {
    const mode_t mask = ::umask(022);
    ASSERT_EQ(::chmod(WideToUtf8(input).c_str(), 0600), 0);
    ASSERT_EQ(::chmod(WideToUtf8(plain).c_str(), 0640), 0);
    const bool written = GetParam().run(input, plain, output);
    ::umask(mask);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat(WideToUtf8(output).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_P(WritingOperation, MissingTargetFolderFails) {
    EXPECT_FALSE(GetParam().run(input, plain, folder.File(L"no such folder/out.pdf")));
    EXPECT_EQ(folder.List(), inputs);
}

INSTANTIATE_TEST_SUITE_P(Cases, WritingOperation, testing::ValuesIn(kWritingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderLockedInput, GivesNoPicture) {
    TempFolder folder;
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {FixturePage()}, Encryption{"user", "owner"});
    PageRenderOptions options;
    options.outDir = folder.File(L"pictures");
    EXPECT_TRUE(PdfRenderPagesToPng(locked, options).empty());
    EXPECT_TRUE(ListFolder(options.outDir).empty());
}

// Rendering a picture into its own folder would name page 1 after it: the picture is the input.
TEST(RenderIntoTheInputsFolder, RefusesToReplaceTheInput) {
    TempFolder folder;
    const std::wstring picture = folder.File(L"1.png");
    WritePng(picture, 125, 167, 0x336699);
    const std::string before = ReadBytes(picture);
    PageRenderOptions options;
    options.outDir = folder.Path();
    EXPECT_TRUE(PdfRenderPagesToPng(picture, options).empty());
    EXPECT_EQ(ReadBytes(picture), before);
    EXPECT_EQ(folder.List(), std::vector<std::wstring>{L"1.png"});

    options.outDir = folder.File(L"sub/..");  // the same folder spelt another way
    options.page = 1;
    EXPECT_TRUE(PdfRenderPagesToPng(picture, options).empty());
    EXPECT_EQ(ReadBytes(picture), before);

    // Another folder, or another name in the same folder, is fine.
    options.outDir = folder.File(L"pictures");
    EXPECT_EQ(PdfRenderPagesToPng(picture, options).size(), 1u);
    options.outDir = folder.Path();
    options.width = 50;
    EXPECT_EQ(PdfRenderPagesToPng(picture, options),
              std::vector<std::wstring>{folder.File(L"1-50-0.png")});
    EXPECT_EQ(ReadBytes(picture), before);
}

}  // namespace

namespace {

// MuPDF gives a PDF page at least 1 x 1 point, but other documents it opens (SVG) can have
// pages without width or height; nothing may be divided by that.
class PageWithoutArea : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { WriteText(svg, GetParam()); }

    TempFolder folder;
    std::wstring svg = folder.File(L"flat.svg");
};

TEST_P(PageWithoutArea, RenderingFailsCleanly) {
    PageRenderOptions options;
    options.outDir = folder.File(L"pictures");
    options.width = 400;
    options.height = 400;
    EXPECT_TRUE(PdfRenderPagesToPng(svg, options).empty());
    options.width = options.height = 0;
    EXPECT_TRUE(PdfRenderPagesToPng(svg, options).empty());
    EXPECT_TRUE(ListFolder(options.outDir).empty());
}

TEST_P(PageWithoutArea, RedrawingFailsCleanly) {
    const CropRect crop = {0, 0, 50, 50};
    EXPECT_FALSE(PdfRotatePages(svg, folder.File(L"rotated.pdf"), 1));
    EXPECT_FALSE(PdfCropPages(svg, folder.File(L"cropped.pdf"), &crop));
    EXPECT_FALSE(PdfOrganizePages(folder.File(L"organized.pdf"), {svg}, {PageRecord()}));
    EXPECT_EQ(folder.List(), std::vector<std::wstring>{L"flat.svg"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageWithoutArea,
    testing::Values("<svg xmlns='http://www.w3.org/2000/svg' width='0' height='100'/>",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='0'/>"),
    [](const auto& info) { return info.index == 0 ? std::string("NoWidth") : std::string("NoHeight"); });

}  // namespace
