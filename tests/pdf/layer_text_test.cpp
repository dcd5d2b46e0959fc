// The text content builder: the exact block it writes, lines, rotation, colours, rendering
// mode, opacity and optional content, the operand formatters, and where text lands on rotated
// and cropped pages.

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/text_builder.h"

using namespace layertest;
using namespace pdftest;

namespace {

// The A4 media box is 842 points high, and the builder counts y from the top of the page. That is
// why y = 200 becomes 842 - 200 = 642 in the Tm operands below, and y = 808 becomes 34.
const char kA4[] = "/MediaBox [0 0 595 842]";

// Text with the page-number operation's settings, and further options where a test needs them.
struct TextCall {
    // The point is given from the top-left of the page as shown; BlockOf turns the default 200
    // into a baseline at 642.
    float x = 100;
    float y = 200;
    std::string text = "12";
    float size = 11;
    // With 0 the builder takes the font's own leading, which is 1.374 × 11 = 15.114 for helv. A
    // caller's value is a multiple of the size, so 1.5 gives 16.5.
    float lineHeight = 0;
    std::string font = "helv";
    // An empty list writes no colour operator. A stroke colour given without a fill colour is also
    // used as the fill.
    std::vector<double> color;
    std::vector<double> fill;
    int renderMode = 0;
    // Line width as a fraction of the size: 0.05 at size 20 writes "1 w".
    float border = 1;
    // Only quarter turns are taken, reduced modulo 360, so 450 acts as 90 and -90 acts as 270; 45
    // throws.
    int rotate = 0;
    float strokeOpacity = 1;
    float fillOpacity = 1;
    // Xref of an optional content group; 0 writes no marked-content wrapper.
    int oc = 0;
    // Returns the number of lines written, which is 0 for empty text and excludes lines that would
    // fall below the page.
    int Run(PdfPageTools& page) const {
        return page.InsertText(x, y, text, size, lineHeight, font, L"", color, fill, renderMode, border,
                               rotate, strokeOpacity, fillOpacity, oc);
    }
};

// The block the builder writes for `call` on an A4 page without content.
std::string BlockOf(const TextCall& call, int* written = nullptr) {
    OnePage one(OnePagePdf(kA4));
    const int n = call.Run(one.page);
    if (written != nullptr)
        *written = n;
    const std::vector<std::string> streams = ContentTexts(one.page.Object());
    return streams.empty() ? "" : streams[0];
}

// The page already holds a stream, "0 0 1 rg". The new block is put in front of it and keeps its
// own q/Q, so the existing stream is left as it was. With the CJK font each character becomes four
// hex digits ('3' → 0033, '/' → 002f), and y = 808 gives 842 - 808 = 34.
TEST(InsertText, PageNumberExampleByteForByte) {
    OnePage one(OnePagePdf(std::string(kA4) + " /Contents 4 0 R", {StreamObject("", "0 0 1 rg")}));
    TextCall call;
    call.x = 531;
    call.y = 808;
    call.text = "3/10";
    call.font = "china-ss";
    EXPECT_EQ(call.Run(one.page), 1);
    const std::vector<std::string> streams = ContentTexts(one.page.Object());
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], "\nq\nBT\n1 0 0 1 531 34 Tm\n/china-ss 11 Tf [<0033 002f 0031 0030 >]TJ\nET\nQ\n");
    EXPECT_EQ(streams[1], "0 0 1 rg");
    // Writing the text also registers the font under its name in the page's font resources.
    EXPECT_NE(mu::Call(pdf_dict_getp, one.page.Object(), "Resources/Font/china-ss"), nullptr);
}

// Empty text returns 0 and leaves the page without a Contents entry.
TEST(InsertText, EmptyTextWritesNothing) {
    OnePage one(OnePagePdf(kA4));
    TextCall call;
    call.text = "";
    EXPECT_EQ(call.Run(one.page), 0);
    EXPECT_EQ(mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Contents)), nullptr);
}

// A line height given by the caller is a multiple of the size.
TEST(InsertText, LineFeedGivesTwoEmptyLines) {
    // A lone line feed splits into two empty lines, each shown as [<>]TJ. The second is moved down
    // by 1.5 × 11 = 16.5.
    TextCall call;
    call.text = "\n";
    call.lineHeight = 1.5f;
    call.font = "china-ss";
    int written = 0;
    EXPECT_EQ(BlockOf(call, &written),
              "\nq\nBT\n1 0 0 1 100 642 Tm\n/china-ss 11 Tf [<>]TJ\n0 -16.5 TD\n[<>]TJ\nET\nQ\n");
    EXPECT_EQ(written, 2);
}

// Helvetica spans more than one em (ascender - descender = 1.374): that is the leading.
TEST(InsertText, LaterLinesMoveByTStar) {
    // The first move uses TD, which also sets the leading to 15.114. Each later line therefore
    // needs only T*.
    TextCall call;
    call.text = "a\nb\nc";
    EXPECT_EQ(BlockOf(call),
              "\nq\nBT\n1 0 0 1 100 642 Tm\n/helv 11 Tf [<61>]TJ\n0 -15.114 TD\n[<62>]TJ\nT* [<63>]TJ\nET\nQ\n");
}

// The baseline sits at 842 - 835 = 7, and the next line would be at 7 - 15.114 < 0. So only "one"
// is shown, and no line after it is written even though the move itself stays in the block.
TEST(InsertText, LinesBelowThePageAreDropped) {
    TextCall call;
    call.y = 835;
    call.text = "one\ntwo\nthree";
    int written = 0;
    const std::string block = BlockOf(call, &written);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(block.find("74776f"), std::string::npos) << block;
    EXPECT_NE(block.find("[<6f6e65>]TJ\n0 -15.114 TD\n\nET"), std::string::npos) << block;
}

// turn is the cm operator written before the text matrix, and matrix is the Tm translation: the
// point (100, 642) expressed in the turned frame.
struct RotateCase {
    const char* name;
    int rotate;
    const char* turn;    // "" for none
    const char* matrix;  // the Tm operands
};

class TextRotation : public testing::TestWithParam<RotateCase> {};

// For 90 the frame is turned by cm 0 1 -1 0, which maps (100, 642) to the Tm operands 642 -100.
// For 180 both signs flip.
TEST_P(TextRotation, TurnsTheTextMatrix) {
    TextCall call;
    call.rotate = GetParam().rotate;
    const std::string block = BlockOf(call);
    const std::string expected =
        std::string("BT\n") + GetParam().turn + "1 0 0 1 " + GetParam().matrix + " Tm\n";
    EXPECT_NE(block.find(expected), std::string::npos) << block;
}

const RotateCase kRotateCases[] = {
    {"None", 0, "", "100 642"},
    {"Quarter", 90, "0 1 -1 0 0 0 cm\n", "642 -100"},
    {"FourFiftyIsAQuarter", 450, "0 1 -1 0 0 0 cm\n", "642 -100"},
    {"Half", 180, "-1 0 0 -1 0 0 cm\n", "-100 -642"},
    {"MinusNinetyIsThreeQuarters", -90, "0 -1 1 0 0 0 cm\n", "-642 100"},
};
INSTANTIATE_TEST_SUITE_P(Layer, TextRotation, testing::ValuesIn(kRotateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rotation is checked before the page is touched, so neither Resources nor Contents appears on
// it.
TEST(InsertText, RotationThatIsNoQuarterTurnIsRefusedBeforeWriting) {
    OnePage one(OnePagePdf(kA4));
    TextCall call;
    call.rotate = 45;
    try {
        call.Run(one.page);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "bad rotate value");
    }
    EXPECT_EQ(mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Resources)), nullptr);
    EXPECT_EQ(mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Contents)), nullptr);
}

// Each case checks only a fragment of the block. The optional content case needs its own page that
// holds a group object.
TEST(InsertText, ColoursRenderModeOpacityAndOptionalContent) {
    struct Case {
        const char* name;
        TextCall call;
        const char* part;  // expected inside the block
    };
    TextCall red;
    red.color = {1, 0, 0};
    TextCall grey;
    grey.color = {0.5};
    TextCall outline;
    outline.size = 20;
    outline.renderMode = 1;
    outline.border = 0.05f;
    TextCall filled;
    filled.fill = {0, 0, 1};
    filled.color = {0, 1, 0};
    TextCall translucent;
    translucent.strokeOpacity = 0.5f;
    translucent.fillOpacity = 0.5f;
    // The graphics state name carries both opacities, here 50 and 50 for 0.5 each. It is set
    // inside q, before BT.
    const Case cases[] = {
        {"RedStrokeAlsoFills", red, "Tf 1 0 0 RG 1 0 0 rg [<3132>]TJ"},
        {"GreyStrokeAlsoFills", grey, "Tf 0.5 G 0.5 g [<3132>]TJ"},
        {"OwnFillColour", filled, "Tf 0 1 0 RG 0 0 1 rg [<"},
        {"OutlineWidthFollowsTheSize", outline, "/helv 20 Tf 1 Tr 1 w [<"},
        {"OpacityState", translucent, "\nq\n/fitzca5050 gs\nBT\n"},
    };
    for (const Case& c : cases)
        EXPECT_NE(BlockOf(c.call).find(c.part), std::string::npos) << c.name << "\n" << BlockOf(c.call);

    // A component outside 0..1, or a count of two components, writes no colour at all. Tf is then
    // followed directly by the TJ.
    for (const std::vector<double>& bad : {std::vector<double>{1.2, 0, 0}, std::vector<double>{0, 0}}) {
        TextCall call;
        call.color = bad;
        EXPECT_NE(BlockOf(call).find("Tf [<3132>]TJ"), std::string::npos);
    }

    // The group is object 4, which layered.oc names. The block must start with the BDC inside q
    // and close EMC before Q.
    OnePage one(OnePagePdf(kA4, {"<< /Type /OCG /Name (layer) >>"}));
    TextCall layered;
    layered.oc = 4;
    layered.Run(one.page);
    const std::string block = ContentTexts(one.page.Object())[0];
    EXPECT_EQ(block.rfind("\nq\n/OC /MC0 BDC\nBT\n", 0), 0u) << block;
    EXPECT_NE(block.find("\nET\nEMC\nQ\n"), std::string::npos) << block;
}

// UTF-8 é, € and Ω are shown in a simple font as the single WinAnsi bytes e9, 80 and b7.
TEST(InsertText, SimpleFontsShowWinAnsiCodes) {
    TextCall call;
    call.text = "\xC3\xA9\xE2\x82\xAC\xCE\xA9";  // e acute, euro, omega
    EXPECT_NE(BlockOf(call).find("[<e980b7>]TJ"), std::string::npos);
}

// The file is encrypted with user and owner passwords, and the page tools are wired to its first
// page by hand. InsertText must throw invalid_argument.
TEST(InsertText, LockedDocumentIsRefused) {
    TempFolder folder;
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {FixturePage()}, Encryption{"user", "owner"});
    PdfDocTools tools(OpenPdfFile(locked));
    PdfPageTools page;
    page.parent = &tools;
    page.page = mu::Own(pdf_load_page, tools.document.get(), 0);
    page.number = 0;
    EXPECT_THROW(TextCall().Run(page), std::invalid_argument);
}

// With the third argument true each byte becomes two hex digits. In "\x01A" the byte 1 maps to
// glyph 6 of the two-entry list, while 'A' comes out as b7. With false each UTF-16 unit becomes
// four digits followed by a space, and the emoji gives the surrogate pair d83d de00. Text that is
// already bracketed passes unchanged.
TEST(TJOperand, Forms) {
    const std::vector<GlyphWidth> two = {{5, 0.5}, {6, 0.5}};
    EXPECT_EQ(BuildTJOperand("AB", {}, true, -1), "[<4142>]");
    EXPECT_EQ(BuildTJOperand("\x01" "A", two, true, -1), "[<06b7>]");
    EXPECT_EQ(BuildTJOperand("[<41>]", {}, true, -1), "[<41>]");
    EXPECT_EQ(BuildTJOperand("", {}, false, 1), "[<>]");
    EXPECT_EQ(BuildTJOperand("\xE7\xAC\xAC" "3\xE9\xA1\xB5", {}, false, 1), "[<7b2c 0033 9875 >]");
    EXPECT_EQ(BuildTJOperand("\xF0\x9F\x98\x80", {}, false, 0), "[<d83d de00 >]");
    EXPECT_EQ(BuildTJOperand("\x01\x02\x05", two, false, -1), "[<0006 >]");
}

// "c" selects the stroking operator (G, RG, K), and any other selector gives the fill form. One,
// three or four components pick grey, RGB or CMYK. Values outside 0..1, two components or none
// give the empty string.
TEST(ColorOperator, Forms) {
    EXPECT_EQ(BuildColorOperator({1, 0, 0}, "c"), "1 0 0 RG ");
    EXPECT_EQ(BuildColorOperator({1, 0, 0}, "f"), "1 0 0 rg ");
    EXPECT_EQ(BuildColorOperator({0.5}, "c"), "0.5 G ");
    EXPECT_EQ(BuildColorOperator({0.5}, "x"), "0.5 g ");
    EXPECT_EQ(BuildColorOperator({0, 0.25, 1, 0}, "c"), "0 0.25 1 0 K ");
    EXPECT_EQ(BuildColorOperator({0, 0.25, 1, 0}, "f"), "0 0.25 1 0 k ");
    EXPECT_EQ(BuildColorOperator({1.2, 0, 0}, "c"), "");
    EXPECT_EQ(BuildColorOperator({-0.1}, "c"), "");
    EXPECT_EQ(BuildColorOperator({0, 0}, "c"), "");
    EXPECT_EQ(BuildColorOperator({}, "c"), "");
}

// Box of the pixels that are not white.
struct Ink {
    // The starting values let the first dark pixel set all four bounds. x1 still being -1 means no
    // ink was found.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
// Pixels are three bytes each, row by row. A pixel counts as ink when its darkest channel is below
// 128. The offset is computed in size_t so that large pictures do not overflow int.
Ink InkOf(const Picture& picture) {
    Ink ink;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                               static_cast<size_t>(x)) * 3;
            if (std::min({picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]}) < 128) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x);
                ink.y1 = std::max(ink.y1, y);
            }
        }
    return ink;
}

struct PlacementCase {
    const char* name;
    std::string page;
    float x;
    float y;
};

// Prints only the case name in gtest failure messages.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class TextPlacement : public testing::TestWithParam<PlacementCase> {};

// Text given at a point of the page as shown starts there, upright, whatever the page's
// rotation and crop box.
TEST_P(TextPlacement, LandsUprightAtThePoint) {
    const PlacementCase& c = GetParam();
    OnePage one(OnePagePdf(c.page));
    TextCall call;
    call.x = c.x;
    call.y = c.y;
    call.text = "HHHH";
    call.size = 40;
    EXPECT_EQ(call.Run(one.page), 1);
    TempFolder folder;
    const Ink ink = InkOf(Render(one.tools.document, folder.File(L"text.pdf")));
    ASSERT_GE(ink.x1, 0) << "no text on the page";
    EXPECT_NEAR(ink.x0, c.x, 6);
    EXPECT_NEAR(ink.y1, c.y, 3);  // H stands on the baseline
    EXPECT_NEAR(ink.y0, c.y - 0.72 * 40, 4);
    EXPECT_GT(ink.x1 - ink.x0, 2 * (ink.y1 - ink.y0)) << "not upright";
}

// With a crop box the point counts from the box's visible corner: 50, 100 lies inside the 300 ×
// 400 region. The last case checks a media box whose origin is not 0 0.
const PlacementCase kPlacementCases[] = {
    {"Plain", kA4, 100, 200},
    {"Rotate90", std::string(kA4) + " /Rotate 90", 100, 200},
    {"Rotate180", std::string(kA4) + " /Rotate 180", 300, 500},
    {"Rotate270", std::string(kA4) + " /Rotate 270", 500, 100},
    {"CropBoxOffset", std::string(kA4) + " /CropBox [100 100 400 500]", 50, 100},
    {"CroppedAndRotated", std::string(kA4) + " /CropBox [100 100 400 500] /Rotate 90", 60, 200},
    {"MediaBoxAwayFromTheOrigin", "/MediaBox [200 300 800 900]", 120, 300},
};
INSTANTIATE_TEST_SUITE_P(Layer, TextPlacement, testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
