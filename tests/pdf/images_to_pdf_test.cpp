/*
 * Tests ImagesToPdf, which turns a list of picture files into a PDF with one page per picture. The
 * parameterized cases write a small picture of each format in a known colour and convert it. Each
 * resulting page must match, in width and height, the picture opened as a document, and must show
 * that colour at its rendered centre. Further tests cover list order, an empty list, unreadable
 * pictures among good ones (seen through the optional out-parameter and a recorded log) and
 * failures of the output path. A failed run must leave only the input pictures in the folder.
 */
#include "pdf/ops/images_to_pdf.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/text_util.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

// One format row: the test-name suffix, the file name in the temporary folder, a writer that
// creates the picture at a path, and the shade its page must show at the centre.
struct ImageCase {
    const char* name;
    const wchar_t* file;
    void (*write)(const std::wstring& path);
    Shade shade;
};

// PagesFollowTheListOrder converts all of these rows in this order, so row i's shade is what page
// i must show. The file names differ, so no row overwrites another's picture in the shared folder.
const ImageCase kImages[] = {
    {"Png", L"red.png", [](const std::wstring& p) { WritePng(p, 40, 20, 0xFF0000); }, Shade::Red},
    {"Jpeg", L"blue.jpg", [](const std::wstring& p) { WriteJpeg(p, 16, 24, 0x0000FF); }, Shade::Blue},
    {"Bmp", L"green.bmp", [](const std::wstring& p) { WriteBmp(p, 3, 2, 0x00FF00); }, Shade::Green},
    {"Gif", L"red.gif", [](const std::wstring& p) { WriteGif(p, 12, 8, 0xFF0000); }, Shade::Red},
    {"UpperCaseJpeg", L"BLUE.JPEG", [](const std::wstring& p) { WriteJpeg(p, 8, 8, 0x0000FF); }, Shade::Blue},
};

// The expected size comes from opening the picture itself as a document and taking its first page.
// Shades are compared by name, so a failure prints readable text.
void ExpectImagePage(const std::wstring& pdf, int index, const std::wstring& image, Shade shade) {
    const fz_rect expected = PageBounds(image, 0);
    const fz_rect page = PageBounds(pdf, index);
    EXPECT_FLOAT_EQ(page.x1 - page.x0, expected.x1 - expected.x0);
    EXPECT_FLOAT_EQ(page.y1 - page.y0, expected.y1 - expected.y0);
    const Picture picture = RenderPage(pdf, index, 8);
    EXPECT_STREQ(ShadeName(picture.At(picture.width / 2, picture.height / 2)), ShadeName(shade));
}

class ImagesToPdfFormats : public testing::TestWithParam<ImageCase> {};

TEST_P(ImagesToPdfFormats, OnePageOfTheImagesSize) {
    TempFolder folder;
    const std::wstring image = folder.File(GetParam().file);
    GetParam().write(image);
    const std::wstring output = folder.File(L"out.pdf");
    // ASSERT rather than EXPECT, because the page checks below open the output.
    ASSERT_TRUE(ImagesToPdf({image}, output));
    ASSERT_EQ(PageCount(output), 1);
    ExpectImagePage(output, 0, image, GetParam().shade);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagesToPdfFormats, testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImagesToPdf, PagesFollowTheListOrder) {
    TempFolder folder;
    std::vector<std::wstring> images;
    for (const ImageCase& c : kImages) {
        images.push_back(folder.File(c.file));
        c.write(images.back());
    }
    const std::wstring output = folder.File(L"out.pdf");
    ASSERT_TRUE(ImagesToPdf(images, output));
    // One page per listed picture. Each page is then checked against images[i] and
    // kImages[i].shade, which fixes the order.
    ASSERT_EQ(PageCount(output), static_cast<int>(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
        ExpectImagePage(output, static_cast<int>(i), images[i], kImages[i].shade);
}

TEST(ImagesToPdf, EmptyListCreatesNothing) {
    TempFolder folder;
    // An empty list reports failure, and the folder stays empty: no output and no temporary file.
    EXPECT_FALSE(ImagesToPdf({}, folder.File(L"out.pdf")));
    EXPECT_TRUE(folder.List().empty());
}

// Pictures that cannot be read, among good ones: the operation says which one, and the log says
// which and why.
struct UnreadableCase {
    // Each row names the case, the file the bad picture is written to, and a writer that makes it
    // unreadable.
    const char* name;
    const wchar_t* file;
    void (*write)(const std::wstring& path);
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

// MuPDF shows a PNG cut short with what it has (a warning); a GIF cut short does not open.
void Truncated(const std::wstring& path, void (*write)(const std::wstring&, int, int, unsigned)) {
    // Writes a 64 by 64 picture and keeps only its first 40 bytes.
    write(path, 64, 64, 0x00FF00);
    std::filesystem::resize_file(std::filesystem::path(WideToUtf8(path)), 40);
}

const UnreadableCase kUnreadable[] = {
    {"TextNamedPng", L"notes.png", [](const std::wstring& p) { WriteText(p, "meeting notes, not a picture\n"); }},
    {"EmptyJpeg", L"empty.jpg", [](const std::wstring& p) { WriteText(p, ""); }},
    {"GifCutShort", L"cut.gif", [](const std::wstring& p) { Truncated(p, WriteGif); }},
};

// Records what the operations log, at every level, while it lives.
class LogRecorder {
public:
    // Saves the current default logger and global level, then installs a logger at trace level
    // whose sink writes into `text`.
    LogRecorder() : previous(spdlog::default_logger()), level(spdlog::get_level()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("recorder", sink));
        spdlog::set_level(spdlog::level::trace);
    }
    // Puts the saved logger and level back before the members are destroyed. The installed sink
    // writes into `text`, so it stops being the default while `text` still exists.
    ~LogRecorder() {
        spdlog::set_default_logger(previous);
        spdlog::set_level(level);
    }
    std::string Text() const { return text.str(); }

private:
    std::ostringstream text;
    std::shared_ptr<spdlog::logger> previous;
    spdlog::level::level_enum level;
};

class ImagesToPdfUnreadable : public testing::TestWithParam<UnreadableCase> {};

// The bad picture sits between two good ones, so a failure cannot come from the first or the last
// entry.
TEST_P(ImagesToPdfUnreadable, NamesThePictureAndWritesNothing) {
    TempFolder folder;
    const std::wstring first = folder.File(L"first.png");
    const std::wstring last = folder.File(L"last.jpg");
    const std::wstring bad = folder.File(GetParam().file);
    WritePng(first, 8, 8, 0xFF0000);
    WriteJpeg(last, 8, 8, 0x0000FF);
    GetParam().write(bad);
    // Starts non-empty, so the check below shows that ImagesToPdf overwrote it with the bad path.
    std::wstring unreadable = L"left over";
    LogRecorder log;
    EXPECT_FALSE(ImagesToPdf({first, bad, last}, folder.File(L"out.pdf"), &unreadable));
    EXPECT_EQ(unreadable, bad);
    // The log line must hold the UTF-8 path followed by ": " and a reason.
    EXPECT_NE(log.Text().find("ImagesToPdf failed: " + WideToUtf8(bad) + ": "), std::string::npos) << log.Text();
    // Exactly the three input pictures remain.
    EXPECT_EQ(folder.List().size(), 3u) << "no output, no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImagesToPdfUnreadable, testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

// When the output is what fails, the out-parameter is cleared to empty. The first failure is a
// folder that does not exist, the second an output equal to the only input. Success clears it too.
TEST(ImagesToPdf, AFailureOfTheOutputNamesNoPicture) {
    TempFolder folder;
    const std::wstring image = folder.File(L"red.png");
    WritePng(image, 8, 8, 0xFF0000);
    std::wstring unreadable = L"left over";
    EXPECT_FALSE(ImagesToPdf({image}, folder.File(L"missing/out.pdf"), &unreadable));
    EXPECT_EQ(unreadable, L"");
    EXPECT_FALSE(ImagesToPdf({image}, image, &unreadable)) << "the output is one of the pictures";
    EXPECT_EQ(unreadable, L"");
    EXPECT_TRUE(ImagesToPdf({image}, folder.File(L"out.pdf"), &unreadable));
    EXPECT_EQ(unreadable, L"");
}

TEST(ImagesToPdf, BrokenImageFailsWithoutOutput) {
    TempFolder folder;
    const std::wstring good = folder.File(L"good.png");
    const std::wstring bad = folder.File(L"bad.png");
    WritePng(good, 4, 4, 0xFF0000);
    WriteText(bad, "not a picture");
    EXPECT_FALSE(ImagesToPdf({good, bad}, folder.File(L"out.pdf")));
    // Only the two inputs remain, and the bad file is left in place.
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"bad.png", L"good.png"}));
}

}  // namespace
