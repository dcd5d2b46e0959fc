// Image export and pages as pictures: what each kind of image becomes, that a damaged image
// costs only itself, that the pictures land in a new folder of their own, and that swapping or
// moving that folder while the export runs sends nothing anywhere else.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// Packs `data` with MuPDF's deflate at its default level. The packed buffer comes from MuPDF, so
// its bytes are copied into a string and the buffer is handed back through fz_free; the caller
// gets only the string. The tests use it as the body of a /FlateDecode image stream.
std::string Deflated(const std::string& data) {
    size_t length = 0;
    unsigned char* packed = mu::Call(fz_new_deflated_data, &length,
                                     reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                     FZ_DEFLATE_DEFAULT);
    std::string bytes(reinterpret_cast<const char*>(packed), length);
    mu::Call(fz_free, static_cast<void*>(packed));
    return bytes;
}

// Builds the dictionary entries of an 8-bit image XObject, with `more` appended last for a /Filter
// or /SMask. For example, ImageEntries(2, 2, "/DeviceGray") gives "/Type /XObject /Subtype /Image
// /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 ", ending in a space.
std::string ImageEntries(int width, int height, const std::string& colourSpace, const std::string& more = "") {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
           std::to_string(height) + " /ColorSpace " + colourSpace + " /BitsPerComponent 8 " + more;
}

// Each test gets a fresh TempFolder. Out() is its "out" entry, which the tests pass as the chosen
// parent; the export then makes a folder named after the input inside it, so report.pdf gives
// out/report.
class ExportImagesTest : public testing::Test {
protected:
    // Writes the built PDF under `name` in the temporary folder and returns the full path, ready
    // to pass as the export's input.
    std::wstring Write(const rawpdf::RawPdf& pdf, const std::wstring& name) {
        const std::wstring path = folder.File(name);
        pdf.Write(WideToUtf8(path));
        return path;
    }
    std::wstring Out() const { return folder.File(L"out"); }

    TempFolder folder;
};

// Seven image streams, one of each kind, but the page draws only plainJpeg. The test still expects
// six pictures, so the export is checked to go by the file's image objects rather than by what a
// page draws.
TEST_F(ExportImagesTest, EachKindOfImageBecomesItsOwnPicture) {
    const std::wstring jpegFile = folder.File(L"photo.jpg");
    WriteJpeg(jpegFile, 16, 8, 0x1010F0);
    const std::string jpeg = ReadBytes(jpegFile);

    rawpdf::RawPdf pdf;
    const int plainJpeg = pdf.AddStream(ImageEntries(16, 8, "/DeviceRGB", "/Filter /DCTDecode"), jpeg);
    // A 16 x 8 grey image of 128 bytes, one per pixel. It is the /SMask of maskedJpeg and is also
    // expected back as a picture of its own.
    const int mask = pdf.AddStream(ImageEntries(16, 8, "/DeviceGray"), std::string(16 * 8, '\x80'));
    const int maskedJpeg = pdf.AddStream(
        ImageEntries(16, 8, "/DeviceRGB", "/Filter /DCTDecode /SMask " + rawpdf::RawPdf::Ref(mask)), jpeg);
    // 60 zero bytes, one per pixel of the 10 x 6 grey image, then deflated; the picture is
    // expected to come out black.
    const int grey = pdf.AddStream(ImageEntries(10, 6, "/DeviceGray", "/Filter /FlateDecode"),
                                   Deflated(std::string(60, '\x00')));
    std::string cyan;
    // Twelve pixels of four bytes each, for 48 bytes in all, which matches a 4 x 3 image in four
    // components.
    for (int i = 0; i < 4 * 3; ++i)
        cyan += std::string("\xFF\x00\x00\x00", 4);
    const int cmyk = pdf.AddStream(ImageEntries(4, 3, "/DeviceCMYK"), cyan);
    // The stream claims DCTDecode but holds text. It is expected as a .png and never as a .jpg, so
    // the JPEG data is not written out as it stands.
    const int notJpeg = pdf.AddStream(ImageEntries(8, 8, "/DeviceRGB", "/Filter /DCTDecode"), "not a jpeg at all");
    // An unknown colour space: this image is expected to be skipped, which is why seven streams
    // give six files.
    const int undecodable = pdf.AddStream(ImageEntries(8, 8, "/NoSuchColourSpace"), std::string(64, '\x10'));
    pdf.AddContentPage("q 100 0 0 100 0 0 cm /Im0 Do Q",
                       "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(plainJpeg) + " >> >>");
    const std::wstring input = Write(pdf, L"report.pdf");

    const ExportResult result = PdfExportImages(input, Out());
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(result.folder, Out() + L"/report");
    EXPECT_EQ(result.files, 6) << "the image that cannot be decoded is skipped";
    // Pictures are named by object number and extension; for example, object 5 with ".png" gives
    // "5.png".
    const auto name = [&](int number, const wchar_t* extension) {
        return std::to_wstring(number) + extension;
    };
    // Expected extensions: the plain JPEG keeps .jpg, the masked JPEG becomes .png, and the CMYK
    // image becomes .pam.
    EXPECT_EQ(ListFolder(result.folder),
              (std::vector<std::wstring>{name(plainJpeg, L".jpg"), name(mask, L".png"), name(maskedJpeg, L".png"),
                                         name(grey, L".png"), name(cmyk, L".pam"), name(notJpeg, L".png")}))
        << "damaged JPEG data is never handed out as a JPEG file; object " << undecodable << " is skipped";

    // The plain JPEG's file must match the stream's bytes exactly, with no decoding and
    // re-encoding.
    EXPECT_EQ(ReadBytes(result.folder + L"/" + name(plainJpeg, L".jpg")), jpeg) << "JPEG data as it stands";
    struct Expected {
        int number;
        const wchar_t* extension;
        int width;
        int height;
        Shade shade;
    };
    // Each decoded picture is loaded and checked for its size and for the shade of pixel (1, 1).
    const Expected pictures[] = {
        {maskedJpeg, L".png", 16, 8, Shade::Blue},
        {mask, L".png", 16, 8, Shade::Other},
        {grey, L".png", 10, 6, Shade::Black},
        {cmyk, L".pam", 4, 3, Shade::Other},
    };
    for (const Expected& expected : pictures) {
        const Picture picture = LoadPicture(result.folder + L"/" + name(expected.number, expected.extension));
        EXPECT_EQ(picture.width, expected.width) << expected.number;
        EXPECT_EQ(picture.height, expected.height) << expected.number;
        EXPECT_EQ(picture.At(1, 1), expected.shade) << expected.number;
    }
    // Cyan in RGB: no red, green and blue up.
    const Picture cyanPicture = LoadPicture(result.folder + L"/" + name(cmyk, L".pam"));
    EXPECT_LT(cyanPicture.rgb[0], 80);
    EXPECT_GT(cyanPicture.rgb[1], 120);
    EXPECT_GT(cyanPicture.rgb[2], 200);
}

// Out()/report already exists and holds a file under the name the export would give. The first run
// must pick report(1) and the second report(2), and the user's file must stay as it was.
TEST_F(ExportImagesTest, AFolderOfThatNameIsLeftAloneAndANewOneMade) {
    rawpdf::RawPdf pdf;
    const int image = pdf.AddStream(ImageEntries(2, 2, "/DeviceGray"), std::string(4, '\xFF'));
    pdf.AddContentPage("");
    const std::wstring input = Write(pdf, L"report.pdf");
    std::filesystem::create_directories(WideToUtf8(Out() + L"/report"));
    const std::wstring users = Out() + L"/report/" + std::to_wstring(image) + L".png";
    WriteText(users, "the user's own picture");

    const ExportResult first = PdfExportImages(input, Out());
    ASSERT_EQ(first.status, ExportStatus::Written);
    EXPECT_EQ(first.folder, Out() + L"/report(1)");
    const ExportResult second = PdfExportImages(input, Out());
    EXPECT_EQ(second.folder, Out() + L"/report(2)");
    EXPECT_EQ(ReadBytes(users), "the user's own picture");
    EXPECT_EQ(LoadPicture(first.folder + L"/" + std::to_wstring(image) + L".png").At(0, 0), Shade::White);
}

// With no image to export, the status says so, no folder is reported, and nothing at all is
// created under Out().
TEST_F(ExportImagesTest, APdfWithoutImagesSaysSoAndLeavesNoFolder) {
    WriteCornerPdf(folder.File(L"plain.pdf"), {FixturePage()});
    const ExportResult result = PdfExportImages(folder.File(L"plain.pdf"), Out());
    EXPECT_EQ(result.status, ExportStatus::NothingToExport);
    EXPECT_TRUE(result.folder.empty());
    EXPECT_TRUE(ListFolder(Out()).empty());
}

// The image that is the file's highest-numbered object, as the file's last object or as the
// object an incremental update adds, is exported like any other.
struct LastObjectCase {
    const char* name;
    bool addedByUpdate;
};

void PrintTo(const LastObjectCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's temporary folder with a LastObjectCase parameter.
class LastObjectExport : public ExportImagesTest, public testing::WithParamInterface<LastObjectCase> {};

TEST_P(LastObjectExport, IsExported) {
    const std::string white = ImageEntries(2, 2, "/DeviceGray");
    rawpdf::RawPdf pdf;
    const int first = pdf.AddStream(white, std::string(4, '\xFF'));
    pdf.AddContentPage("");
    std::string bytes;
    int last = 0;
    // Without an update, the second image is added after the page, so it is the highest-numbered
    // object in the single cross-reference table.
    if (!GetParam().addedByUpdate) {
        last = pdf.AddStream(white, std::string(4, '\xFF'));
        bytes = pdf.Bytes();
    } else {
        // An update appended to the file: the new object, a table of one entry and a trailer
        // that points back to the first table.
        bytes = pdf.Bytes();
        // "startxref\n" is 10 characters, so at + 10 is where the first table's offset begins;
        // that offset becomes the update trailer's /Prev.
        const size_t at = bytes.rfind("startxref\n");
        ASSERT_NE(at, std::string::npos);
        const std::string previous = bytes.substr(at + 10, bytes.find('\n', at + 10) - (at + 10));
        last = first + 3;  // past the page's content stream and the page
        // The chosen number must not already appear as an object in the file, or the update would
        // redefine an existing object instead of adding one.
        ASSERT_EQ(bytes.find(std::to_string(last) + " 0 obj"), std::string::npos);
        // The new object's byte position goes into the update's single table entry. For example,
        // an offset of 1234 is written by %010zu as "0000001234 00000 n \n", the fixed 20-byte
        // entry form.
        const size_t offset = bytes.size();
        bytes += std::to_string(last) + " 0 obj\n<< " + white + " /Length 4 >>\nstream\n" + std::string(4, '\xFF') +
                 "\nendstream\nendobj\n";
        const size_t table = bytes.size();
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        // /Size is last + 1 because object numbers run from 0 through last. The subsection "last
        // 1" covers that one object only, and /Prev chains back to the original table.
        bytes += "xref\n" + std::to_string(last) + " 1\n" + entry + "trailer\n<< /Size " + std::to_string(last + 1) +
                 " /Root 1 0 R /Prev " + previous + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    }
    const std::wstring input = folder.File(L"report.pdf");
    WriteText(input, bytes);

    const ExportResult result = PdfExportImages(input, Out());
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(ListFolder(result.folder),
              (std::vector<std::wstring>{std::to_wstring(first) + L".png", std::to_wstring(last) + L".png"}));
}

INSTANTIATE_TEST_SUITE_P(Files, LastObjectExport,
                         testing::Values(LastObjectCase{"LastOfItsTable", false},
                                         LastObjectCase{"AddedByAnUpdate", true}),
                         [](const testing::TestParamInfo<LastObjectCase>& info) { return std::string(info.param.name); });

// A way to make an input that both exports must refuse. "Missing" writes nothing, so the path does
// not exist.
struct FailingInput {
    const char* name;
    void (*write)(const std::wstring& path);
};

void PrintTo(const FailingInput& c, std::ostream* os) { *os << c.name; }

const FailingInput kFailingInputs[] = {
    {"PasswordLocked",
     [](const std::wstring& path) { WriteCornerPdf(path, {FixturePage()}, Encryption{"user", "owner"}); }},
    {"NotAPdf", [](const std::wstring& path) { WriteText(path, "%PDF-1.7\nthis is not a document\n"); }},
    {"Missing", [](const std::wstring&) {}},
};

class ExportFailure : public testing::TestWithParam<FailingInput> {
protected:
    TempFolder folder;
};

// `out` is created before the exports run; both kinds must fail on the same input and leave `out`
// empty, with no export folder made.
TEST_P(ExportFailure, NothingIsLeftInTheChosenFolder) {
    const std::wstring input = folder.File(L"input.pdf");
    GetParam().write(input);
    const std::wstring out = folder.File(L"out");
    std::filesystem::create_directories(WideToUtf8(out));
    EXPECT_EQ(PdfExportImages(input, out).status, ExportStatus::Failed);
    EXPECT_EQ(PdfExportPagesAsImages(input, out).status, ExportStatus::Failed);
    EXPECT_TRUE(ListFolder(out).empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, ExportFailure, testing::ValuesIn(kFailingInputs),
                         [](const testing::TestParamInfo<FailingInput>& info) { return std::string(info.param.name); });

// ---- pages as pictures

TEST_F(ExportImagesTest, PagesAreDrawnAfreshIntoANewFolder) {
    const std::wstring input = folder.File(L"report.pdf");
    WriteCornerPdf(input, {FixturePage(), SizedPage(300, 200)});
    // A picture of the user's that would pass for page 1.
    std::filesystem::create_directories(WideToUtf8(Out()));
    WritePng(Out() + L"/1.png", 5, 5, 0x00FF00);

    const ExportResult result = PdfExportPagesAsImages(input, Out());
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(result.folder, Out() + L"/report");
    EXPECT_EQ(result.files, 2);
    EXPECT_EQ(ListFolder(result.folder), (std::vector<std::wstring>{L"1.png", L"2.png"}));
    const Picture first = LoadPicture(result.folder + L"/1.png");
    EXPECT_EQ(first.width, 595);
    EXPECT_EQ(first.At(5, 5), Shade::Red);
    EXPECT_EQ(LoadPicture(result.folder + L"/2.png").width, 300);
    EXPECT_EQ(LoadPicture(Out() + L"/1.png").width, 5) << "the user's picture is untouched";
}

// ---- the export folder swapped or moved while the export runs

namespace fs = std::filesystem;

// The regular files of a folder with their bytes; empty when it does not exist.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    // Errors from directory_iterator land in `error`, so a folder that is missing gives an empty
    // map instead of an exception. Only regular files are kept, keyed by file name.
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadBytes(Utf8ToWide(entry.path().string()));
    }
    return files;
}

enum class Kind { Images, Pages };
enum class Input { ThreeImages, NoImages, ThreePages, SecondPageBroken };
// FolderForLink: the new folder is moved aside and a link to someone's folder takes its name.
// ChosenFolderRenamed: the chosen folder is renamed and a new one of its name holds someone's
// folder under the new folder's name.
enum class Move { FolderForLink, ChosenFolderRenamed };

// One way the folder is disturbed mid-export, and the status the export must then report.
struct SwapCase {
    const char* name;
    Kind kind;
    Input input;
    Move move;
    int at;  // the move follows the progress report with this many units done
    ExportStatus status;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

// An `at` of 0 makes the move happen on the first progress report.
const SwapCase kSwapCases[] = {
    {"ImagesFolderSwappedForLinkBeforeTheFirstPicture", Kind::Images, Input::ThreeImages, Move::FolderForLink, 0,
     ExportStatus::Failed},
    // Objects 3, 4 and 5 are the images: the move comes after the first picture.
    {"ImagesFolderSwappedForLinkBetweenPictures", Kind::Images, Input::ThreeImages, Move::FolderForLink, 3,
     ExportStatus::Failed},
    {"ImagesChosenFolderRenamed", Kind::Images, Input::ThreeImages, Move::ChosenFolderRenamed, 0,
     ExportStatus::Failed},
    {"NothingToExportChosenFolderRenamed", Kind::Images, Input::NoImages, Move::ChosenFolderRenamed, 0,
     ExportStatus::NothingToExport},
    {"PagesFolderSwappedForLink", Kind::Pages, Input::ThreePages, Move::FolderForLink, 0, ExportStatus::Failed},
    {"PagesChosenFolderRenamed", Kind::Pages, Input::ThreePages, Move::ChosenFolderRenamed, 0,
     ExportStatus::Failed},
    {"FailingPagesChosenFolderRenamed", Kind::Pages, Input::SecondPageBroken, Move::ChosenFolderRenamed, 0,
     ExportStatus::Failed},
};

class ExportFolderMoved : public testing::TestWithParam<SwapCase> {
protected:
    // ThreeImages has three image streams and one empty page that draws none of them.
    // SecondPageBroken has two empty pages, the second with a MediaBox of negative height.
    void WriteInput(Input input, const std::wstring& path) {
        rawpdf::RawPdf pdf;
        switch (input) {
            case Input::ThreeImages:
                for (int i = 0; i < 3; ++i)
                    pdf.AddStream(ImageEntries(2, 2, "/DeviceGray"), std::string(4, '\xFF'));
                pdf.AddContentPage("");
                pdf.Write(WideToUtf8(path));
                break;
            case Input::NoImages:
                WriteCornerPdf(path, {FixturePage()});
                break;
            case Input::ThreePages:
                WriteCornerPdf(path, {SizedPage(100, 100), SizedPage(100, 100), SizedPage(100, 100)});
                break;
            case Input::SecondPageBroken:
                // A box upside down has no area to draw.
                pdf.AddContentPage("");
                pdf.AddContentPage("", "<< >>", "0 0 100 -100");
                pdf.Write(WideToUtf8(path));
                break;
        }
    }

    TempFolder folder;
    // Members are set up in declaration order, so `folder` exists before `base` reads its path;
    // `chosen` and `victim` are siblings inside it.
    const fs::path base = fs::path(WideToUtf8(folder.Path()));
    const fs::path chosen = base / "chosen";
    const fs::path victim = base / "victim";
};

TEST_P(ExportFolderMoved, NothingLandsOrIsRemovedOutsideTheExportsFolder) {
    const SwapCase& c = GetParam();
    const std::wstring input = folder.File(L"report.pdf");
    WriteInput(c.input, input);
    fs::create_directory(chosen);
    // Someone's folder, holding pictures under the names the export gives.
    fs::create_directory(victim);
    // The victim folder holds 1.png through 6.png, covering both the image names (objects 3 to 5)
    // and the page names (1 to 3) this test can produce.
    for (int n = 1; n <= 6; ++n)
        WriteText(Utf8ToWide((victim / (std::to_string(n) + ".png")).string()), "the user's picture " + std::to_string(n));
    const std::map<std::string, std::string> victimFiles = FilesIn(victim);

    bool moved = false;
    // Fires once, at the first report with `done` at least c.at. FolderForLink renames the export
    // folder to "moved" and puts a link to victim under its name; ChosenFolderRenamed moves chosen
    // away, makes a new chosen, and moves victim in as chosen/report.
    const ProgressCallback move = [&](int, int done) {
        if (moved || done < c.at)
            return;
        moved = true;
        if (c.move == Move::FolderForLink) {
            fs::rename(chosen / "report", chosen / "moved");
            fs::create_directory_symlink(victim, chosen / "report");
        } else {
            fs::rename(chosen, base / "chosen-old");
            fs::create_directory(chosen);
            fs::rename(victim, chosen / "report");
        }
    };
    const std::wstring parent = Utf8ToWide(chosen.string());
    const ExportResult result =
        c.kind == Kind::Images ? PdfExportImages(input, parent, move) : PdfExportPagesAsImages(input, parent, move);

    // If the move never ran, the case tested nothing, so this is asserted before the results are
    // checked.
    ASSERT_TRUE(moved);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.folder.empty()) << "no folder is claimed that is not the export's own";
    const bool linked = c.move == Move::FolderForLink;
    // Where victim's files are after the move: still at victim when a link was made, or at
    // chosen/report when the folder itself was moved.
    const fs::path victimNow = linked ? victim : chosen / "report";
    EXPECT_EQ(FilesIn(victimNow), victimFiles) << "nothing replaced, added or removed there";
    if (linked) {
        // The link must still point at victim, so the export neither removed nor replaced it.
        EXPECT_EQ(fs::read_symlink(chosen / "report"), victim);
    }
    // The export's own folder, wherever it went, keeps no picture.
    const fs::path own = linked ? chosen / "moved" : base / "chosen-old" / "report";
    EXPECT_TRUE(FilesIn(own).empty());
    if (!linked) {
        EXPECT_FALSE(fs::exists(own)) << "still in the folder it was made in, so it is taken back whole";
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, ExportFolderMoved, testing::ValuesIn(kSwapCases),
                         [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

}  // namespace
