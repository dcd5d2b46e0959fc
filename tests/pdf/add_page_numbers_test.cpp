// Page numbers on real pages: each page gets its own number, drawn over whatever the page shows,
// where the position says on the page as the user sees it (turned pages and offset crop boxes
// included), and upright.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf_test_support.h"
#include "tests/fixtures/page_text.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

// Where the page shows black: the number's glyphs (nothing else on the fixtures is black).
Box BlackBox(const Picture& picture) {
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) == Shade::Black) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

// A glyph as a reader draws it: where its pen stands (page coordinates in points, as shown),
// how far the glyph advances by its own width in the font the reader draws it with, and that
// font's name.
struct DrawnGlyph {
    int unicode = 0;
    float x = 0;
    float y = 0;
    float ownAdvance = 0;
    std::string font;
};

struct GlyphDevice {
    fz_device super;
    std::vector<DrawnGlyph>* glyphs;
};

void CollectGlyphs(fz_context* ctx, fz_device* device, const fz_text* text, fz_matrix ctm, fz_colorspace*,
                   const float*, float, fz_color_params) {
    auto* self = reinterpret_cast<GlyphDevice*>(device);
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next)
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            if (item.gid < 0)
                continue;
            fz_matrix place = span->trm;
            place.e = item.x;
            place.f = item.y;
            place = fz_concat(place, ctm);
            const float advance = fz_advance_glyph(ctx, span->font, item.gid, span->wmode);
            const fz_point step = fz_transform_vector(fz_make_point(advance, 0), place);
            self->glyphs->push_back(
                {item.ucs, place.e, place.f, std::hypot(step.x, step.y), fz_font_name(ctx, span->font)});
        }
}

// The glyphs MuPDF fills on page `index`, in drawing order.
std::vector<DrawnGlyph> DrawnGlyphs(const std::wstring& path, int index) {
    std::vector<DrawnGlyph> glyphs;
    const mu::Page page = mu::LoadPage(mu::OpenDocument(path), index);
    auto* device =
        reinterpret_cast<GlyphDevice*>(mu::Call(fz_new_device_of_size, static_cast<int>(sizeof(GlyphDevice))));
    const mu::Device owner = mu::Device::Adopt(&device->super);
    device->super.fill_text = CollectGlyphs;
    device->glyphs = &glyphs;
    mu::Call(fz_run_page, page.get(), &device->super, fz_identity, static_cast<fz_cookie*>(nullptr));
    mu::Call(fz_close_device, &device->super);
    return glyphs;
}

std::wstring Unicodes(const std::vector<DrawnGlyph>& glyphs) {
    std::wstring text;
    for (const DrawnGlyph& glyph : glyphs)
        text += static_cast<wchar_t>(glyph.unicode);
    return text;
}

// A page wholly covered by an opaque grey image, as a scanned page is, whose content leaves a
// doubled scale and a red fill behind.
void AddScannedPage(rawpdf::RawPdf& pdf, int image, const std::string& box, const std::string& more = "") {
    pdf.AddContentPage("q 400 0 0 400 0 0 cm /Im0 Do Q 2 0 0 2 0 0 cm 1 0 0 rg",
                       "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>", box, more);
}

int GreyImage(rawpdf::RawPdf& pdf) {
    return pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string(4, '\x90'));
}

class AddPageNumbersTest : public testing::Test {
protected:
    std::wstring Write(const rawpdf::RawPdf& pdf) {
        const std::wstring path = folder.File(L"input.pdf");
        pdf.Write(WideToUtf8(path));
        return path;
    }
    bool Number(const std::wstring& input, int position, int format, int margin) {
        return PdfAddPageNumbers(input, output, &position, &format, margin, margin, "china-ss");
    }

    TempFolder folder;
    std::wstring output = folder.File(L"out.pdf");
};

TEST_F(AddPageNumbersTest, EveryPageGetsItsOwnNumberOverAScannedPicture) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    for (int page = 0; page < 3; ++page)
        AddScannedPage(pdf, image, "0 0 400 300");
    const std::wstring input = Write(pdf);
    ASSERT_TRUE(BlackBox(RenderPage(input, 0)).Empty());

    ASSERT_TRUE(Number(input, 3, 1, 20));  // "1/3" at the bottom centre
    ASSERT_EQ(PageCount(output), 3);
    for (int index = 0; index < 3; ++index) {
        EXPECT_NE(pagetext::PageText(output, index).find(std::to_string(index + 1) + "/3"), std::string::npos)
            << "page " << index + 1 << ": " << pagetext::PageText(output, index);
        const Box box = BlackBox(RenderPage(output, index));
        ASSERT_FALSE(box.Empty()) << "the number shows over the picture on page " << index + 1;
        // Baseline 300 - 13.2 - 20 = 266 from the top, centred on 200.
        EXPECT_LE(box.y1, 268);
        EXPECT_GE(box.y0, 266 - 12);
        EXPECT_NEAR((box.x0 + box.x1) / 2.0, 200, 4);
        EXPECT_LT(box.Width(), 40) << "drawn at 11 points, not at the page's leftover doubled scale";
    }
}

TEST_F(AddPageNumbersTest, TurnedPageShowsTheNumberUprightWhereTheUserSeesIt) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    AddScannedPage(pdf, image, "0 0 400 300", "/Rotate 90");  // shown 300 wide, 400 high
    const std::wstring input = Write(pdf);

    ASSERT_TRUE(Number(input, 4, 3, 20));  // "第1页，共1页" at the bottom left
    const Picture picture = RenderPage(output, 0);
    ASSERT_EQ(picture.width, 300);
    const Box box = BlackBox(picture);
    ASSERT_FALSE(box.Empty());
    EXPECT_GT(box.Width(), 3 * box.Height()) << "one line read left to right";
    EXPECT_NEAR(box.x0, 20, 3);
    EXPECT_LE(box.y1, 400 - 13 - 20 + 3);
    EXPECT_GE(box.y0, 400 - 13 - 20 - 12);
}

TEST_F(AddPageNumbersTest, OffsetCropBoxPlacesTheNumberInTheVisibleArea) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    AddScannedPage(pdf, image, "0 0 400 400", "/CropBox [150 100 350 300]");  // shown 200 x 200
    const std::wstring input = Write(pdf);

    ASSERT_TRUE(Number(input, 2, 0, 10));  // "1" at the top right
    const Picture picture = RenderPage(output, 0);
    ASSERT_EQ(picture.width, 200);
    const Box box = BlackBox(picture);
    ASSERT_FALSE(box.Empty());
    // The text box of "1" is less than one em (11 points) wide and ends 10 points from the right edge.
    EXPECT_GE(box.x0, 200 - 10 - 11);
    EXPECT_LE(box.x1, 200 - 10);
    EXPECT_LE(box.y1, 11 + 3);
}

TEST_F(AddPageNumbersTest, MarginsPastThePageStillKeepTheNumberOnIt) {
    rawpdf::RawPdf pdf;
    const int image = GreyImage(pdf);
    AddScannedPage(pdf, image, "0 0 100 100");
    const std::wstring input = Write(pdf);
    for (int position = 0; position < 6; ++position) {
        ASSERT_TRUE(Number(input, position, 0, 500));
        EXPECT_FALSE(BlackBox(RenderPage(output, 0)).Empty()) << "position " << position;
        ASSERT_TRUE(Number(input, position, 0, 0));
        EXPECT_FALSE(BlackBox(RenderPage(output, 0)).Empty()) << "position " << position << " without margin";
    }
}

enum class Edge { Left, Centre, Right };

struct AdvanceCase {
    const char* name;
    int position;
    int format;
    int page;  // 1-based, of 36 pages
    int margin;
    const char* text;
    Edge edge;
};

void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.name; }

const AdvanceCase kAdvanceCases[] = {
    {"DigitsAtTheBottomRight", 5, 0, 36, 20, "36", Edge::Right},
    {"OfTotalAtTheTopRightWithoutMargin", 2, 1, 36, 0, "36/36", Edge::Right},
    {"ChineseAroundDigitsCentred", 3, 3, 12, 10, "第12页，共36页", Edge::Centre},
    {"ChineseWithDigitsAtTheTopLeft", 1, 2, 36, 15, "第36/36页", Edge::Left},
    {"DashedAtTheBottomLeft", 4, 4, 7, 30, "-7-", Edge::Left},
    {"SmallRomanAtTheBottomRight", 5, 8, 36, 25, "xxxvi", Edge::Right},
    {"CapitalLettersCentredAtTheTop", 0, 9, 28, 20, "AB", Edge::Centre},
};

class PageNumberAdvances : public AddPageNumbersTest, public testing::WithParamInterface<AdvanceCase> {};

// Every glyph of the number moves the pen by its own width in the font the reader draws it
// with, and the placement measures the same widths: a right-aligned number ends at its margin,
// a centred one is centred, whole points cut towards zero.
TEST_P(PageNumberAdvances, GlyphsAdvanceByTheirOwnWidthsAndTheNumberEndsWhereItIsPlaced) {
    const AdvanceCase& c = GetParam();
    rawpdf::RawPdf pdf;
    for (int page = 0; page < 36; ++page)
        pdf.AddContentPage("0.5 g 0 0 300 200 re f", "<< >>", "0 0 300 200");
    const std::wstring input = Write(pdf);
    ASSERT_TRUE(Number(input, c.position, c.format, c.margin));

    const std::vector<DrawnGlyph> glyphs = DrawnGlyphs(output, c.page - 1);
    ASSERT_EQ(Unicodes(glyphs), Utf8ToWide(c.text));
    for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
        EXPECT_NEAR(glyphs[i + 1].x - glyphs[i].x, glyphs[i].ownAdvance, 0.01)
            << "after glyph " << i << " (" << glyphs[i].ownAdvance / 11 << " em)";
        EXPECT_FLOAT_EQ(glyphs[i + 1].y, glyphs[i].y);
    }
    const float width = PageBounds(output, c.page - 1).x1;
    const float left = glyphs.front().x;
    const float right = glyphs.back().x + glyphs.back().ownAdvance;
    switch (c.edge) {
        case Edge::Left:
            EXPECT_NEAR(left, c.margin, 0.01);
            break;
        case Edge::Centre:
            EXPECT_GT((left + right) / 2, width / 2 - 1.01f);
            EXPECT_LE((left + right) / 2, width / 2 + 0.01f);
            break;
        case Edge::Right:
            EXPECT_GT(right, width - c.margin - 1);
            EXPECT_LE(right, width - c.margin + 0.01f);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, PageNumberAdvances, testing::ValuesIn(kAdvanceCases),
                         [](const testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

struct InputFontCase {
    const char* name;
    // Builds a page that shows "a" in ZapfDingbats through a font listed as "china-ss".
    void (*build)(rawpdf::RawPdf& pdf);
};

void PrintTo(const InputFontCase& c, std::ostream* os) { *os << c.name; }

constexpr char kDingbats[] = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>";
constexpr char kShowA[] = "BT /china-ss 24 Tf 20 100 Td (a) Tj ET";

const InputFontCase kInputFontCases[] = {
    {"ListedOnThePage",
     [](rawpdf::RawPdf& pdf) {
         const int font = pdf.Add(kDingbats);
         pdf.AddContentPage(kShowA, "<< /Font << /china-ss " + rawpdf::RawPdf::Ref(font) + " >> >>", "0 0 300 200");
     }},
    {"ListedInAFormThePageShows",
     [](rawpdf::RawPdf& pdf) {
         const int font = pdf.Add(kDingbats);
         const int form = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /Font "
                                        "<< /china-ss " + rawpdf::RawPdf::Ref(font) + " >> >>",
                                        kShowA);
         pdf.AddContentPage("/Fm0 Do", "<< /XObject << /Fm0 " + rawpdf::RawPdf::Ref(form) + " >> >>", "0 0 300 200");
     }},
    {"ListedTwiceOnThePage",
     [](rawpdf::RawPdf& pdf) {
         const int font = pdf.Add(kDingbats);
         pdf.AddContentPage(std::string(kShowA) + " BT /china-ss1 24 Tf 0 0 Td ET",
                            "<< /Font << /china-ss " + rawpdf::RawPdf::Ref(font) + " /china-ss1 " +
                                rawpdf::RawPdf::Ref(font) + " >> >>",
                            "0 0 300 200");
     }},
};

class InputFontListedAsChinaSs : public AddPageNumbersTest, public testing::WithParamInterface<InputFontCase> {};

// The number is written in the program's own font, never in a font of the input that happens to
// go by the same name; the input's own text keeps its font.
TEST_P(InputFontListedAsChinaSs, NumberIsInTheProgramsFontAndTheInputKeepsItsOwn) {
    rawpdf::RawPdf pdf;
    GetParam().build(pdf);
    const std::wstring input = Write(pdf);
    const std::vector<DrawnGlyph> before = DrawnGlyphs(input, 0);
    ASSERT_EQ(before.size(), 1u);

    ASSERT_TRUE(Number(input, 3, 1, 20));  // "1/1" at the bottom centre
    const std::vector<DrawnGlyph> glyphs = DrawnGlyphs(output, 0);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].unicode, before[0].unicode);
    EXPECT_EQ(glyphs[0].font, before[0].font);
    const std::vector<DrawnGlyph> number(glyphs.begin() + 1, glyphs.end());
    EXPECT_EQ(Unicodes(number), L"1/1");
    for (const DrawnGlyph& glyph : number)
        EXPECT_NE(glyph.font, before[0].font);
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputFontListedAsChinaSs, testing::ValuesIn(kInputFontCases),
                         [](const testing::TestParamInfo<InputFontCase>& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    std::vector<std::string> boxes;  // one MediaBox a page
    bool numbered;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizeCases[] = {
    {"TallerThanAnInt", {"0 0 200 2147483648"}, false},
    {"WiderThanAnInt", {"0 0 2147483648 200"}, false},
    {"ReachingDownPastAnInt", {"0 -2147483648 200 200"}, false},
    {"JustPastTheLargestSide", {"0 0 200 16777218"}, false},
    {"LastOfThreePages", {"0 0 200 200", "0 0 200 200", "0 0 200 2147483648"}, false},
    {"LargestSide", {"0 0 200 16777216"}, true},
    {"OrdinaryPages", {"0 0 200 200", "0 0 595 842"}, true},
};

class PageSize : public AddPageNumbersTest, public testing::WithParamInterface<SizeCase> {};

// A page too large for whole-point positions is damage: the operation fails before any place is
// worked out, and nothing is written.
TEST_P(PageSize, OutOfRangeFailsWithoutOutput) {
    rawpdf::RawPdf pdf;
    for (const std::string& box : GetParam().boxes)
        pdf.AddContentPage("0.5 g 0 0 100 100 re f", "<< >>", box);
    const std::wstring input = Write(pdf);
    for (int position = 0; position < 6; ++position) {
        EXPECT_EQ(Number(input, position, 3, 20), GetParam().numbered) << "position " << position;
        EXPECT_EQ(folder.List().size(), GetParam().numbered ? 2u : 1u) << "position " << position;
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, PageSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(AddPageNumbersTest, AFontThatCannotBeInsertedFailsWithoutOutput) {
    WriteCornerPdf(folder.File(L"plain.pdf"), {FixturePage()});
    const int position = 3;
    const int format = 0;
    EXPECT_FALSE(PdfAddPageNumbers(folder.File(L"plain.pdf"), output, &position, &format, 0, 0, "no-such-font"));
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"plain.pdf"}));
}

}  // namespace
