#include "pdf/ops/images_to_pdf.h"

#include <gtest/gtest.h>

#include "pdf_test_support.h"

using namespace pdftest;

namespace {

struct ImageCase {
    const char* name;
    const wchar_t* file;
    void (*write)(const std::wstring& path);
    Shade shade;
};

const ImageCase kImages[] = {
    {"Png", L"red.png", [](const std::wstring& p) { WritePng(p, 40, 20, 0xFF0000); }, Shade::Red},
    {"Jpeg", L"blue.jpg", [](const std::wstring& p) { WriteJpeg(p, 16, 24, 0x0000FF); }, Shade::Blue},
    {"Bmp", L"green.bmp", [](const std::wstring& p) { WriteBmp(p, 3, 2, 0x00FF00); }, Shade::Green},
    {"Gif", L"red.gif", [](const std::wstring& p) { WriteGif(p, 12, 8, 0xFF0000); }, Shade::Red},
    {"UpperCaseJpeg", L"BLUE.JPEG", [](const std::wstring& p) { WriteJpeg(p, 8, 8, 0x0000FF); }, Shade::Blue},
};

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
    ASSERT_EQ(PageCount(output), static_cast<int>(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
        ExpectImagePage(output, static_cast<int>(i), images[i], kImages[i].shade);
}

TEST(ImagesToPdf, EmptyListCreatesNothing) {
    TempFolder folder;
    EXPECT_FALSE(ImagesToPdf({}, folder.File(L"out.pdf")));
    EXPECT_TRUE(folder.List().empty());
}

TEST(ImagesToPdf, BrokenImageFailsWithoutOutput) {
    TempFolder folder;
    const std::wstring good = folder.File(L"good.png");
    const std::wstring bad = folder.File(L"bad.png");
    WritePng(good, 4, 4, 0xFF0000);
    WriteText(bad, "not a picture");
    EXPECT_FALSE(ImagesToPdf({good, bad}, folder.File(L"out.pdf")));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"bad.png", L"good.png"}));
}

}  // namespace
