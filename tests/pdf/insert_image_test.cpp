// Pictures on pages: the content and names InsertImage writes, where the picture lands (checked
// by rendering, on plain, turned and cropped pages), what is refused, and how pictures are stored.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/insert_image.h"
#include "pdf/layer/resource_scan.h"
#include "sheet_fixtures.h"

namespace {

using layertest::ContentTexts;
using layertest::ObjectText;
using layertest::OnePagePdf;
using layertest::OpenPdf;
using pdftest::Shade;

// An A4 page of 595 by 842 points. Rectangles given to InsertImage are in the page as shown, with
// y running down, so they are turned into PDF coordinates against this height.
const std::string kA4 = "/MediaBox [0 0 595 842]";

// Failure messages name a case row by its name.
template <typename Case>
    requires requires(const Case& c) { c.name; }
// gtest calls this for any case row with a `name` member, so failures print that name instead of
// the row's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A pixmap whose top half is red and bottom half blue, so a turned or flipped picture shows.
mu::Pixmap TwoTonePixmap(int width, int height, bool alpha = false) {
    // An RGB pixmap without separations, with one alpha channel only when `alpha` is set. Each
    // pixel therefore has 3 or 4 samples.
    mu::Pixmap pixmap = mu::Own(fz_new_pixmap, mu::Call(fz_device_rgb), width, height,
                                      static_cast<fz_separations*>(nullptr), alpha ? 1 : 0);
    fz_pixmap* p = pixmap.get();
    for (int y = 0; y < height; ++y) {
        // Rows are `stride` bytes apart and pixels are `n` bytes apart. For 200 by 100, rows 0 to
        // 49 are red and rows 50 to 99 blue. With alpha, only columns 0 to 99 are opaque.
        unsigned char* row = p->samples + static_cast<size_t>(y) * p->stride;
        for (int x = 0; x < width; ++x) {
            unsigned char* px = row + static_cast<size_t>(x) * p->n;
            const bool top = y < height / 2;
            // Samples are premultiplied: the transparent right half of an alpha picture is all 0.
            const bool seen = !alpha || x < width / 2;
            px[0] = top && seen ? 255 : 0;
            px[1] = 0;
            px[2] = !top && seen ? 255 : 0;
            if (alpha)
                px[3] = seen ? 255 : 0;
        }
    }
    return pixmap;
}

class InsertImageTest : public ::testing::Test {
protected:
    // Replaces pdf, doc and page together, so the page tools always belong to the document just
    // opened.
    void Open(const std::string& pageEntries, const std::vector<std::string>& more = {}) {
        pdf = OpenPdf(OnePagePdf(pageEntries, more));
        doc = std::make_unique<PdfDocTools>(pdf);
        page = LoadPageTools(*doc, 0);
    }
    // Returns the page's /XObject entry `name`, or null when it is absent, as the tests compare it
    // with nullptr.
    pdf_obj* XObject(const char* name) { return sheettest::PageXObject(page.Object(), name); }
    pdftest::Picture Rendered() { return layertest::Render(pdf, folder.File(L"out.pdf")); }

    pdftest::TempFolder folder;
    mu::PdfDocument pdf;
    std::unique_ptr<PdfDocTools> doc;
    PdfPageTools page;
};

TEST_F(InsertImageTest, WritesThePartsContentAndName) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"square.png"), 40, 40, 0xFF0000);
    const int xref = page.InsertImage({50, 50, 150, 150}, {.fileName = folder.File(L"square.png")});
    ASSERT_GT(xref, 0);
    const std::vector<std::string> contents = ContentTexts(page.Object());
    ASSERT_FALSE(contents.empty());
    // The rectangle (50, 50, 150, 150) on an 842-point-high page becomes a 100 by 100 scale at x
    // 50 and y 842 − 150 = 692. The first free name is fzImg0.
    EXPECT_EQ(contents.back(), "\nq\n100 0 0 100 50 692 cm\n/fzImg0 Do\nQ\n");
    ASSERT_NE(XObject("fzImg0"), nullptr);
    EXPECT_EQ(mu::Call(pdf_to_num, XObject("fzImg0")), xref);
    const pdftest::Picture picture = Rendered();
    // (100, 100) lies at the centre of the picture; (40, 100) lies left of x 50 and (100, 160)
    // lies below y 150.
    EXPECT_EQ(picture.At(100, 100), Shade::Red);
    EXPECT_EQ(picture.At(40, 100), Shade::White);
    EXPECT_EQ(picture.At(100, 160), Shade::White);
}

// An existing /XObject entry keeps its name and object, whether the resource scan lists it or
// passes over it (it is no image or form dictionary).
struct NameCase {
    const char* name;
    // Object 4 is the image passed in `more`.
    std::string existing;  // the page's /XObject entries; object 4 is a picture
    const char* expected;
};

class FreeImageName : public InsertImageTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FreeImageName, NeverReplacesAnExistingEntry) {
    const NameCase& c = GetParam();
    const std::string image = layertest::StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x80");
    Open(kA4 + " /Resources << /XObject << " + c.existing + " >> >>", {image});
    // Captured before the insertion, so a changed existing entry is detected.
    const std::string before = XObject("fzImg0") ? ObjectText(XObject("fzImg0")) : "";
    pdftest::WritePng(folder.File(L"a.png"), 4, 4, 0x00FF00);
    ASSERT_GT(page.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"a.png")}), 0);
    EXPECT_NE(XObject(c.expected), nullptr);
    EXPECT_NE(ContentTexts(page.Object()).back().find(std::string("/") + c.expected + " Do"), std::string::npos);
    if (!before.empty()) {
        EXPECT_EQ(ObjectText(XObject("fzImg0")), before) << "the old entry is untouched";
    }
}

// No entries gives fzImg0, one taken name gives fzImg1 and two give fzImg2. A plain number 7 under
// fzImg0, which is no reference, still keeps that name taken.
INSTANTIATE_TEST_SUITE_P(
    Layer, FreeImageName,
    ::testing::Values(NameCase{"Empty", "", "fzImg0"}, NameCase{"ImageNamedFzImg0", "/fzImg0 4 0 R", "fzImg1"},
                      NameCase{"TwoTaken", "/fzImg0 4 0 R /fzImg1 4 0 R", "fzImg2"},
                      NameCase{"EntryTheScanPassesOver", "/fzImg0 7", "fzImg1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsertImageTest, NewXObjectDictionaryIsStoredInThePagesOwnResources) {
    // Resources inherited from the page tree: the sheet keeps showing them and gets its own.
    pdf = OpenPdf(OnePagePdf(kA4, {}, "/Resources << /Font << >> >>"));
    doc = std::make_unique<PdfDocTools>(pdf);
    page = LoadPageTools(*doc, 0);
    pdftest::WritePng(folder.File(L"a.png"), 4, 4, 0x00FF00);
    ASSERT_GT(page.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"a.png")}), 0);
    ASSERT_NE(XObject("fzImg0"), nullptr);
    // The page's /Parent holds the inherited /Resources, which must still have no /XObject after
    // the insertion.
    pdf_obj* pages = mu::Call(pdf_dict_get, page.Object(), PDF_NAME(Parent));
    pdf_obj* inherited = mu::Call(pdf_dict_get, pages, PDF_NAME(Resources));
    EXPECT_EQ(mu::Call(pdf_dict_get, inherited, PDF_NAME(XObject)), nullptr) << "the page tree is untouched";
}

// ---- the placement matrix

struct MatrixCase {
    const char* name;
    int width, height;
    int rotate;
    bool keep;
    fz_matrix expected;  // for the rectangle (0, 0, 100, 100)
};

class ImageMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(ImageMatrix, FitsTheUnitSquareIntoTheRectangle) {
    const MatrixCase& c = GetParam();
    // The matrix maps the image's unit square into the rectangle. WideKept fits 200 by 100 into
    // 100 by 100 as 100 by 50, centred at f = (100 − 50) / 2 = 25. Turned 90, the same picture
    // stands 50 wide and 100 tall, so x runs from 25 to 75 and e = 75 with c = −50.
    const fz_matrix m = ComputeImageMatrix(c.width, c.height, {0, 0, 100, 100}, c.rotate, c.keep);
    EXPECT_NEAR(m.a, c.expected.a, 1e-4);
    EXPECT_NEAR(m.b, c.expected.b, 1e-4);
    EXPECT_NEAR(m.c, c.expected.c, 1e-4);
    EXPECT_NEAR(m.d, c.expected.d, 1e-4);
    EXPECT_NEAR(m.e, c.expected.e, 1e-4);
    EXPECT_NEAR(m.f, c.expected.f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Layer, ImageMatrix,
    ::testing::Values(MatrixCase{"WideStretched", 200, 100, 0, false, {100, 0, 0, 100, 0, 0}},
                      MatrixCase{"WideKept", 200, 100, 0, true, {100, 0, 0, 50, 0, 25}},
                      MatrixCase{"WideKeptTurned90", 200, 100, 90, true, {0, 100, -50, 0, 75, 0}},
                      MatrixCase{"TallKept", 100, 200, 0, true, {50, 0, 0, 100, 25, 0}},
                      MatrixCase{"SquareKeptFills", 300, 300, 0, true, {100, 0, 0, 100, 0, 0}},
                      MatrixCase{"Turned180", 100, 100, 180, false, {-100, 0, 0, -100, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- where the picture lands

struct PlaceCase {
    const char* name;
    std::string page;  // page entries
    bool keep;
};

class ImagePlacement : public InsertImageTest, public ::testing::WithParamInterface<PlaceCase> {};

// A two-tone picture put at (100, 100, 300, 200) on the page as shown: red above blue, inside
// that rectangle only, on every kind of page.
TEST_P(ImagePlacement, LandsUprightWhereAsked) {
    // The 200 by 100 picture has the rectangle's own proportions, so kept and stretched give the
    // same result. The probes sit 10 points outside each edge and 20 points inside the top and
    // bottom.
    const PlaceCase& c = GetParam();
    Open(c.page);
    const mu::Pixmap pixmap = TwoTonePixmap(200, 100);
    ASSERT_GT(page.InsertImage({100, 100, 300, 200}, {.pixmap = pixmap.get(), .keepProportion = c.keep}), 0);
    const pdftest::Picture picture = Rendered();
    EXPECT_EQ(picture.At(200, 120), Shade::Red);
    EXPECT_EQ(picture.At(200, 180), Shade::Blue);
    EXPECT_EQ(picture.At(90, 150), Shade::White);
    EXPECT_EQ(picture.At(310, 150), Shade::White);
    EXPECT_EQ(picture.At(200, 90), Shade::White);
    EXPECT_EQ(picture.At(200, 210), Shade::White);
}

INSTANTIATE_TEST_SUITE_P(
    Layer, ImagePlacement,
    ::testing::Values(PlaceCase{"Plain", kA4, false}, PlaceCase{"Rotate90", kA4 + " /Rotate 90", false},
                      PlaceCase{"Rotate180", kA4 + " /Rotate 180", false},
                      PlaceCase{"Rotate270", kA4 + " /Rotate 270", true},
                      PlaceCase{"OffsetCropBox", kA4 + " /CropBox [40 60 500 700]", false},
                      PlaceCase{"MediaBoxFromX100", "/MediaBox [100 0 695 842]", false},
                      PlaceCase{"MediaBoxFromX100Turned270", "/MediaBox [100 40 695 882] /Rotate 270", true},
                      PlaceCase{"WideMediaBoxFromX100Turned90", "/MediaBox [100 40 942 635] /Rotate 90", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsertImageTest, KeptProportionsCentreTheStretchedOneFills) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"wide.png"), 200, 100, 0x0000FF);
    // 200 x 100 into 100 x 100: kept, 25 points stay free above and below.
    ASSERT_GT(page.InsertImage({100, 100, 200, 200}, {.fileName = folder.File(L"wide.png")}), 0);
    ASSERT_GT(page.InsertImage({300, 100, 400, 200}, {.fileName = folder.File(L"wide.png"), .keepProportion = false}),
              0);
    const pdftest::Picture picture = Rendered();
    EXPECT_EQ(picture.At(150, 115), Shade::White);
    EXPECT_EQ(picture.At(150, 130), Shade::Blue);
    EXPECT_EQ(picture.At(150, 185), Shade::White);
    EXPECT_EQ(picture.At(350, 105), Shade::Blue);
    EXPECT_EQ(picture.At(350, 195), Shade::Blue);
}

// ---- refused input

struct RefusedCase {
    const char* name;
    fz_rect rect;
    int rotate;
    const wchar_t* file;  // in the test folder; "ok.png" exists, "empty.png" has no bytes
};

class RefusedImage : public InsertImageTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedImage, ChangesNothing) {
    const RefusedCase& c = GetParam();
    Open(kA4);
    pdftest::WritePng(folder.File(L"ok.png"), 4, 4, 0xFF0000);
    pdftest::WriteText(folder.File(L"empty.png"), "");
    const std::string before = ObjectText(page.Object());
    // Each refused input returns −1. The page object's text stays the same and the document tools
    // record no picture.
    EXPECT_EQ(page.InsertImage(c.rect, {.fileName = folder.File(c.file), .rotate = c.rotate}), -1);
    EXPECT_EQ(ObjectText(page.Object()), before);
    EXPECT_TRUE(doc->insertedImages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layer, RefusedImage,
    ::testing::Values(RefusedCase{"Turn45", {0, 0, 10, 10}, 45, L"ok.png"},
                      RefusedCase{"EmptyRect", {10, 10, 10, 20}, 0, L"ok.png"},
                      RefusedCase{"InfiniteRect", fz_infinite_rect, 0, L"ok.png"},
                      RefusedCase{"MissingFile", {0, 0, 10, 10}, 0, L"missing.png"},
                      RefusedCase{"EmptyFile", {0, 0, 10, 10}, 0, L"empty.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InsertImageTest, AQuarterTurnBackIsAccepted) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"ok.png"), 4, 4, 0xFF0000);
    // A quarter turn given as −90 is placed like any other.
    EXPECT_GT(page.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"ok.png"), .rotate = -90}), 0);
    EXPECT_NE(ContentTexts(page.Object()).back().find(" cm\n/fzImg0 Do"), std::string::npos);
}

TEST_F(InsertImageTest, FileThatIsNoPictureRaises) {
    Open(kA4);
    pdftest::WriteText(folder.File(L"text.png"), "not a picture at all");
    // A file that exists and has bytes but is no picture throws, unlike the refused inputs, which
    // return −1.
    EXPECT_ANY_THROW(page.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"text.png")}));
}

// ---- storage

TEST_F(InsertImageTest, OnePictureIsStoredOncePerDocumentTools) {
    // Inserting the same file twice returns the same xref under two names, fzImg0 and fzImg1. The
    // record of stored pictures lives in PdfDocTools, so separate tools over the same document
    // store the picture again under a new xref.
    Open(kA4);
    pdftest::WritePng(folder.File(L"seal.png"), 30, 30, 0xFF0000);
    const int first = page.InsertImage({0, 0, 50, 50}, {.fileName = folder.File(L"seal.png")});
    const int second = page.InsertImage({100, 0, 150, 50}, {.fileName = folder.File(L"seal.png")});
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(mu::Call(pdf_to_num, XObject("fzImg0")), first);
    EXPECT_EQ(mu::Call(pdf_to_num, XObject("fzImg1")), first);
    EXPECT_EQ(doc->insertedImages.size(), 1u);

    // Other tools over the same document know nothing of it and store it again.
    PdfDocTools other(pdf);
    PdfPageTools otherPage = LoadPageTools(other, 0);
    const int third = otherPage.InsertImage({200, 0, 250, 50}, {.fileName = folder.File(L"seal.png")});
    EXPECT_GT(third, 0);
    EXPECT_NE(third, first);
}

TEST_F(InsertImageTest, PicturesAreStoredDeflated) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"plain.png"), 300, 200, 0x0000FF);
    const int xref = page.InsertImage({0, 0, 300, 200}, {.fileName = folder.File(L"plain.png")});
    ASSERT_GT(xref, 0);
    const mu::Object image = mu::Own(pdf_new_indirect, pdf.get(), xref, 0);
    EXPECT_EQ(ObjectText(mu::Call(pdf_dict_get, image.get(), PDF_NAME(Filter))), "/FlateDecode");
    // The raw stream is the stored bytes before decoding. Unpacked, 300 × 200 RGB samples would be
    // 180000 bytes.
    const mu::Buffer raw = mu::Own(pdf_load_raw_stream, image.get());
    unsigned char* data = nullptr;
    const size_t stored = mu::Call(fz_buffer_storage, raw.get(), &data);
    EXPECT_LT(stored, 2000u) << "300 x 200 samples of one colour";
    EXPECT_EQ(Rendered().At(150, 100), Shade::Blue);
}

TEST_F(InsertImageTest, AlphaBecomesASoftMask) {
    Open(kA4);
    const mu::Pixmap transparent = TwoTonePixmap(20, 20, true);
    const mu::Pixmap opaque = TwoTonePixmap(20, 20, false);
    // The transparent picture fills 100 to 300 on both axes. (150, 150) lies in its opaque, red
    // top-left quarter, and (250, 150) lies in its transparent right half.
    const int withAlpha = page.InsertImage({100, 100, 300, 300}, {.pixmap = transparent.get()});
    const int without = page.InsertImage({0, 400, 100, 500}, {.pixmap = opaque.get()});
    ASSERT_GT(withAlpha, 0);
    ASSERT_GT(without, 0);
    const mu::Object a = mu::Own(pdf_new_indirect, pdf.get(), withAlpha, 0);
    const mu::Object b = mu::Own(pdf_new_indirect, pdf.get(), without, 0);
    EXPECT_NE(mu::Call(pdf_dict_get, a.get(), PDF_NAME(SMask)), nullptr);
    EXPECT_EQ(mu::Call(pdf_dict_get, b.get(), PDF_NAME(SMask)), nullptr);
    const pdftest::Picture picture = Rendered();
    EXPECT_EQ(picture.At(150, 150), Shade::Red);
    EXPECT_EQ(picture.At(250, 150), Shade::White) << "the transparent half shows the page";
}

TEST_F(InsertImageTest, MaskBytesGiveTheImageASoftMask) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"image.png"), 8, 8, 0xFF0000);
    pdftest::WritePng(folder.File(L"mask.png"), 8, 8, 0xFFFFFF);
    const std::string mask = pdftest::ReadBytes(folder.File(L"mask.png"));
    // The mask is passed as the bytes of a PNG file, not as a path.
    const int xref = page.InsertImage({0, 0, 50, 50}, {.fileName = folder.File(L"image.png"), .mask = mask});
    ASSERT_GT(xref, 0);
    const mu::Object image = mu::Own(pdf_new_indirect, pdf.get(), xref, 0);
    EXPECT_NE(mu::Call(pdf_dict_get, image.get(), PDF_NAME(SMask)), nullptr);
}

TEST_F(InsertImageTest, ExistingImageObjectIsPlacedAgainUnchanged) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"a.png"), 10, 10, 0x00FF00);
    const int xref = page.InsertImage({0, 0, 50, 50}, {.fileName = folder.File(L"a.png")});
    // Placing by xref alone reuses the object under the next free name. It stores nothing new, so
    // insertedImages keeps one entry.
    EXPECT_EQ(page.InsertImage({100, 100, 150, 150}, {.xref = xref}), xref);
    EXPECT_EQ(mu::Call(pdf_to_num, XObject("fzImg1")), xref);
    EXPECT_EQ(doc->insertedImages.size(), 1u);
    EXPECT_EQ(Rendered().At(125, 125), Shade::Green);
}

TEST_F(InsertImageTest, OptionalContentIsAttachedOnlyForAGroup) {
    Open(kA4, {"<< /Type /OCG /Name (Seal) >>", "<< /Type /Font >>"});
    pdftest::WritePng(folder.File(L"a.png"), 4, 4, 0x00FF00);
    pdftest::WritePng(folder.File(L"b.png"), 5, 5, 0x00FF00);
    // Object 4 is the /OCG and object 5 a font. Only the group is attached as /OC; a font given as
    // `oc` is left out.
    const int grouped = page.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"a.png"), .oc = 4});
    const int other = page.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"b.png"), .oc = 5});
    const mu::Object a = mu::Own(pdf_new_indirect, pdf.get(), grouped, 0);
    const mu::Object b = mu::Own(pdf_new_indirect, pdf.get(), other, 0);
    EXPECT_EQ(mu::Call(pdf_to_num, mu::Call(pdf_dict_get, a.get(), PDF_NAME(OC))), 4);
    EXPECT_EQ(mu::Call(pdf_dict_get, b.get(), PDF_NAME(OC)), nullptr);
}

TEST_F(InsertImageTest, OrphanedToolsRaise) {
    Open(kA4);
    pdftest::WritePng(folder.File(L"a.png"), 4, 4, 0x00FF00);
    PdfPageTools orphan;
    // Shares the page but has no document tools behind it, which InsertImage refuses with
    // std::invalid_argument.
    orphan.page = page.page.Share();
    orphan.number = 0;
    EXPECT_THROW(orphan.InsertImage({0, 0, 10, 10}, {.fileName = folder.File(L"a.png")}), std::invalid_argument);
}

// ---- helpers

TEST(DeflateStream, CompressesOnlyWhenItPays) {
    // 30 and 31 bytes of 'a' lie on either side of the point where deflating starts. The shorter
    // stream keeps no /Filter, the longer gets /FlateDecode, and both read back unchanged.
    const mu::PdfDocument pdf = OpenPdf(OnePagePdf(kA4));
    for (size_t length : {size_t{30}, size_t{31}}) {
        const std::string text(length, 'a');
        const mu::Buffer buffer = mu::Own(fz_new_buffer_from_copied_data,
                                          reinterpret_cast<const unsigned char*>(text.data()), text.size());
        const mu::Object stream = mu::Own(pdf_add_stream, pdf.get(), buffer.get(), static_cast<pdf_obj*>(nullptr), 0);
        DeflateStream(pdf.get(), stream.get(), buffer);
        pdf_obj* filter = mu::Call(pdf_dict_get, stream.get(), PDF_NAME(Filter));
        if (length == 30)
            EXPECT_EQ(filter, nullptr);
        else
            EXPECT_EQ(ObjectText(filter), "/FlateDecode");
        EXPECT_EQ(layertest::StreamText(stream.get()), text) << length << " bytes read back";
    }
}

TEST(ImageDigestText, WritesBytesWithoutLeadingZeros) {
    const unsigned char digest[16] = {0x0a, 0x00, 0xff, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xab, 0xcd, 0xef};
    // Each byte is written in hex without a leading zero: 0x0a gives "a", 0x00 gives "0", 0x10
    // gives "10" and 1 gives "1".
    EXPECT_EQ(ImageDigestText(digest), "a0ff10123456789abcdef");
}

}  // namespace
