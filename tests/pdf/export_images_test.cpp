// Image export and pages as pictures: what each kind of image becomes, that a damaged image
// costs only itself, and that the pictures land in a new folder of their own.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

std::string Deflated(const std::string& data) {
    size_t length = 0;
    unsigned char* packed = mu::Call(fz_new_deflated_data, &length,
                                     reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                     FZ_DEFLATE_DEFAULT);
    std::string bytes(reinterpret_cast<const char*>(packed), length);
    std::free(packed);
    return bytes;
}

std::string ImageEntries(int width, int height, const std::string& colourSpace, const std::string& more = "") {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
           std::to_string(height) + " /ColorSpace " + colourSpace + " /BitsPerComponent 8 " + more;
}

class ExportImagesTest : public testing::Test {
protected:
    std::wstring Write(const rawpdf::RawPdf& pdf, const std::wstring& name) {
        const std::wstring path = folder.File(name);
        pdf.Write(WideToUtf8(path));
        return path;
    }
    std::wstring Out() const { return folder.File(L"out"); }

    TempFolder folder;
};

TEST_F(ExportImagesTest, EachKindOfImageBecomesItsOwnPicture) {
    const std::wstring jpegFile = folder.File(L"photo.jpg");
    WriteJpeg(jpegFile, 16, 8, 0x1010F0);
    const std::string jpeg = ReadBytes(jpegFile);

    rawpdf::RawPdf pdf;
    const int plainJpeg = pdf.AddStream(ImageEntries(16, 8, "/DeviceRGB", "/Filter /DCTDecode"), jpeg);
    const int mask = pdf.AddStream(ImageEntries(16, 8, "/DeviceGray"), std::string(16 * 8, '\x80'));
    const int maskedJpeg = pdf.AddStream(
        ImageEntries(16, 8, "/DeviceRGB", "/Filter /DCTDecode /SMask " + rawpdf::RawPdf::Ref(mask)), jpeg);
    const int grey = pdf.AddStream(ImageEntries(10, 6, "/DeviceGray", "/Filter /FlateDecode"),
                                   Deflated(std::string(60, '\x00')));
    std::string cyan;
    for (int i = 0; i < 4 * 3; ++i)
        cyan += std::string("\xFF\x00\x00\x00", 4);
    const int cmyk = pdf.AddStream(ImageEntries(4, 3, "/DeviceCMYK"), cyan);
    const int notJpeg = pdf.AddStream(ImageEntries(8, 8, "/DeviceRGB", "/Filter /DCTDecode"), "not a jpeg at all");
    const int undecodable = pdf.AddStream(ImageEntries(8, 8, "/NoSuchColourSpace"), std::string(64, '\x10'));
    pdf.AddContentPage("q 100 0 0 100 0 0 cm /Im0 Do Q",
                       "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(plainJpeg) + " >> >>");
    const std::wstring input = Write(pdf, L"report.pdf");

    const ExportResult result = PdfExportImages(input, Out());
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(result.folder, Out() + L"/report");
    EXPECT_EQ(result.files, 6) << "the image that cannot be decoded is skipped";
    const auto name = [&](int number, const wchar_t* extension) {
        return std::to_wstring(number) + extension;
    };
    EXPECT_EQ(ListFolder(result.folder),
              (std::vector<std::wstring>{name(plainJpeg, L".jpg"), name(mask, L".png"), name(maskedJpeg, L".png"),
                                         name(grey, L".png"), name(cmyk, L".pam"), name(notJpeg, L".png")}))
        << "damaged JPEG data is never handed out as a JPEG file; object " << undecodable << " is skipped";

    EXPECT_EQ(ReadBytes(result.folder + L"/" + name(plainJpeg, L".jpg")), jpeg) << "JPEG data as it stands";
    struct Expected {
        int number;
        const wchar_t* extension;
        int width;
        int height;
        Shade shade;
    };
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

class LastObjectExport : public ExportImagesTest, public testing::WithParamInterface<LastObjectCase> {};

TEST_P(LastObjectExport, IsExported) {
    const std::string white = ImageEntries(2, 2, "/DeviceGray");
    rawpdf::RawPdf pdf;
    const int first = pdf.AddStream(white, std::string(4, '\xFF'));
    pdf.AddContentPage("");
    std::string bytes;
    int last = 0;
    if (!GetParam().addedByUpdate) {
        last = pdf.AddStream(white, std::string(4, '\xFF'));
        bytes = pdf.Bytes();
    } else {
        // An update appended to the file: the new object, a table of one entry and a trailer
        // that points back to the first table.
        bytes = pdf.Bytes();
        const size_t at = bytes.rfind("startxref\n");
        ASSERT_NE(at, std::string::npos);
        const std::string previous = bytes.substr(at + 10, bytes.find('\n', at + 10) - (at + 10));
        last = first + 3;  // past the page's content stream and the page
        ASSERT_EQ(bytes.find(std::to_string(last) + " 0 obj"), std::string::npos);
        const size_t offset = bytes.size();
        bytes += std::to_string(last) + " 0 obj\n<< " + white + " /Length 4 >>\nstream\n" + std::string(4, '\xFF') +
                 "\nendstream\nendobj\n";
        const size_t table = bytes.size();
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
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

}  // namespace
