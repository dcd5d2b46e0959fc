// Page-level tools: rotation, rectangle and transform, content streams and q/Q wrapping,
// opacity states, optional content, dictionary paths and the object texts.

#include <limits>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_page_tools.h"
#include "pdf/layer/pdf_strings.h"

using namespace layertest;
using namespace pdftest;

namespace {

// pageEntries are added to the page after its /MediaBox and pagesEntries to the page tree;
// rotation is the value GetRotation must return.
struct RotationCase {
    const char* name;
    std::string pageEntries;
    std::string pagesEntries;
    int rotation;
};

class PageRotation : public testing::TestWithParam<RotationCase> {};

// GetRotation folds /Rotate into 0, 90, 180 or 270. For example, -450 becomes -90 and then 270,
// and 450 becomes 90. A value that is not a multiple of 90, such as 45, gives 0. A /Rotate set on
// the page tree counts when the page has none.
TEST_P(PageRotation, IsAQuarterTurnInOneTurn) {
    OnePage one(OnePagePdf("/MediaBox [0 0 595 842] " + GetParam().pageEntries, {},
                           GetParam().pagesEntries));
    EXPECT_EQ(one.page.GetRotation(), GetParam().rotation);
}

const RotationCase kRotationCases[] = {
    {"None", "", "", 0},
    {"Ninety", "/Rotate 90", "", 90},
    {"MinusNinety", "/Rotate -90", "", 270},
    {"MinusFourFifty", "/Rotate -450", "", 270},
    {"FourFifty", "/Rotate 450", "", 90},
    {"NotAQuarterTurn", "/Rotate 45", "", 0},
    {"InheritedFromThePageTree", "", "/Rotate 180", 180},
};
// The case's name becomes the test's suffix, so each name must be a valid GoogleTest identifier of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Layer, PageRotation, testing::ValuesIn(kRotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The transform is computed in float, so points are compared within 0.01 rather than exactly.
void ExpectPoint(fz_point point, float x, float y) {
    EXPECT_NEAR(point.x, x, 0.01) << "x";
    EXPECT_NEAR(point.y, y, 0.01) << "y";
}

// For an unrotated 595 x 842 page the matrix is [1 0 0 -1 0 842], which maps a PDF point (x, y) to
// (x, 842 - y). The rectangle keeps the page's own width and height.
TEST(PageGeometry, UnrotatedPageFlipsAboutItsHeight) {
    OnePage one(OnePagePdf("/MediaBox [0 0 595 842]"));
    const fz_matrix m = one.page.GetTransformationMatrix();
    EXPECT_EQ(m.a, 1);
    EXPECT_EQ(m.b, 0);
    EXPECT_EQ(m.c, 0);
    EXPECT_EQ(m.d, -1);
    EXPECT_EQ(m.e, 0);
    EXPECT_EQ(m.f, 842);
    const fz_rect rect = one.page.GetRect();
    EXPECT_EQ(rect.x1, 595);
    EXPECT_EQ(rect.y1, 842);
}

// The transform is MuPDF's own: rotation and crop-box offset included, so a PDF point lands
// where a viewer shows it.
TEST(PageGeometry, TransformFollowsRotationAndCropBox) {
    // With /Rotate 90, the PDF origin stays at (0, 0), (0, 842) goes to (842, 0) and (595, 0) goes
    // to (0, 595). The page rectangle becomes 842 x 595, with width and height swapped.
    OnePage rotated(OnePagePdf("/MediaBox [0 0 595 842] /Rotate 90"));
    const fz_matrix turn = rotated.page.GetTransformationMatrix();
    ExpectPoint(fz_transform_point_xy(0, 0, turn), 0, 0);
    ExpectPoint(fz_transform_point_xy(0, 842, turn), 842, 0);
    ExpectPoint(fz_transform_point_xy(595, 0, turn), 0, 595);
    const fz_rect turnedRect = rotated.page.GetRect();
    EXPECT_EQ(turnedRect.x1, 842);
    EXPECT_EQ(turnedRect.y1, 595);

    // With the crop box [100 100 400 500], its top-left corner (100, 500) maps to (0, 0) and (400,
    // 100) maps to (300, 400). The transformed page is therefore the 300 x 400 crop area, not the
    // full media box.
    OnePage cropped(OnePagePdf("/MediaBox [0 0 595 842] /CropBox [100 100 400 500]"));
    const fz_matrix crop = cropped.page.GetTransformationMatrix();
    ExpectPoint(fz_transform_point_xy(100, 500, crop), 0, 0);
    ExpectPoint(fz_transform_point_xy(400, 100, crop), 300, 400);
}

// Whatever the page had before, /Contents ends up as an array, and the returned stream is an
// indirect object. An underlay puts the new stream first and an overlay puts it last. A page
// without /Contents gets an array holding only the new stream.
TEST(AddContentStream, PutsTheNewStreamFirstOrLast) {
    struct Case {
        const char* name;
        std::string contents;  // page entry
        bool overlay;
        std::vector<std::string> expected;
    };
    // These become objects 4 ("old") and 5 ("older"), which the /Contents entries of the cases
    // refer to.
    const std::vector<std::string> objects = {StreamObject("", "old"), StreamObject("", "older")};
    const Case cases[] = {
        {"SingleStreamUnderlay", "/Contents 4 0 R", false, {"new", "old"}},
        {"SingleStreamOverlay", "/Contents 4 0 R", true, {"old", "new"}},
        {"NoContents", "", false, {"new"}},
        {"ArrayUnderlay", "/Contents [4 0 R 5 0 R]", false, {"new", "old", "older"}},
        {"ArrayOverlay", "/Contents [4 0 R 5 0 R]", true, {"old", "older", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnePage one(OnePagePdf("/MediaBox [0 0 100 100] " + c.contents, objects));
        pdf_obj* added = AddContentString(one.page.page.get(), "new", c.overlay);
        EXPECT_TRUE(mu::Call(pdf_is_indirect, added));
        EXPECT_TRUE(mu::Call(pdf_is_array,
                             mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Contents))));
        EXPECT_EQ(ContentTexts(one.page.Object()), c.expected);
    }
}

// content is the page's single stream (object 4); expected lists the decoded texts of /Contents
// after WrapContents.
struct WrapCase {
    const char* name;
    std::string content;
    std::vector<std::string> expected;  // the page's streams after wrapping
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name instead of dumping its bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapContents : public testing::TestWithParam<WrapCase> {};

// Content that is balanced and already inside one q/Q pair stays a single stream. Any other
// content is placed between a new opening stream and a closing stream, and the counts of q and Q
// in these are chosen to balance the old content.
TEST_P(WrapContents, BalancesAndEnclosesTheOldContent) {
    const WrapCase& c = GetParam();
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100] /Contents 4 0 R", {StreamObject("", c.content)}));
    one.page.WrapContents();
    EXPECT_EQ(ContentTexts(one.page.Object()), c.expected);
}

// In TwoOpenSaves, two q are left open, so the closing stream has three Q: two for them and one
// for the wrapper. In UnmatchedRestoreFirst, the leading Q needs an extra q in the opening stream.
// Run-together letters, operators inside a string, and inline image data between ID and EI are not
// counted. That is why the inline-image case stays a single stream despite the QQ in its data.
const WrapCase kWrapCases[] = {
    {"BalancedAndEnclosedIsLeftAlone", "q 1 0 0 1 5 5 cm Q", {"q 1 0 0 1 5 5 cm Q"}},
    {"StateSetOutsideAnyPair", "q Q 0 0 1 rg", {"q\n", "q Q 0 0 1 rg", "\nQ\n"}},
    {"MarkedContentOutsideAnyPair", "/P BMC q 0 g Q EMC", {"q\n", "/P BMC q 0 g Q EMC", "\nQ\n"}},
    {"TwoOpenSaves", "q q 2 0 0 2 0 0 cm", {"q\n", "q q 2 0 0 2 0 0 cm", "\nQ\nQ\nQ\n"}},
    {"UnmatchedRestoreFirst", "Q 0 g", {"q\nq\n", "Q 0 g", "\nQ\n"}},
    {"RunTogetherLettersAreNoOperators", "qq QQ", {"q\n", "qq QQ", "\nQ\n"}},
    {"OperatorsInsideStringsDoNotCount", "BT (q q Q) Tj ET", {"q\n", "BT (q q Q) Tj ET", "\nQ\n"}},
    {"InlineImageDataDoesNotCount",
     "q BI /W 2 /H 1 /BPC 8 /CS /G ID QQ EI Q",
     {"q BI /W 2 /H 1 /BPC 8 /CS /G ID QQ EI Q"}},
};
INSTANTIATE_TEST_SUITE_P(Layer, WrapContents, testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every addition is preceded by a wrap: once the old content is enclosed, the enclosed additions
// after it need none, and the page nests no deeper however many there are.
TEST(WrapContentsOf, EnclosedContentWithEnclosedAdditionsIsNotWrappedAgain) {
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100] /Contents 4 0 R", {StreamObject("", "0 g 2 0 0 2 0 0 cm")}));
    // The first wrap encloses content that sets state outside any pair. The overlay added next
    // brings its own balanced q/Q.
    one.page.WrapContents();
    AddContentString(one.page.page.get(), " q /fzFrm0 Do Q ", true);
    const std::vector<std::string> once = ContentTexts(one.page.Object());
    ASSERT_EQ(once, (std::vector<std::string>{"q\n", "0 g 2 0 0 2 0 0 cm", "\nQ\n", " q /fzFrm0 Do Q "}));
    // The page is now the wrapped content plus the enclosed overlay. A second wrap leaves the
    // streams exactly as they were, so repeated additions do not nest deeper.
    one.page.WrapContents();
    EXPECT_EQ(ContentTexts(one.page.Object()), once);
}

TEST(WrapContentsOf, PageWithoutContentsGetsNothing) {
    // Without /Contents there is nothing to enclose, and no /Contents entry is created.
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    one.page.WrapContents();
    EXPECT_EQ(mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Contents)), nullptr);
}

// Old content that leaves a scaling matrix set and a q open: what is drawn after wrapping is
// drawn in the page's own space.
TEST(WrapContentsOf, AddedContentIsNotScaledByTheOldContent) {
    // The old stream leaves a q open and a 0.25 scale set after drawing a blue 10 x 10 square at
    // the origin.
    OnePage one(OnePagePdf("/MediaBox [0 0 200 200] /Contents 4 0 R",
                           {StreamObject("", "q 0 0 1 rg 0 0 10 10 re f 0.25 0 0 0.25 0 0 cm")}));
    one.page.WrapContents();
    AddContentString(one.page.page.get(), "1 0 0 rg 150 150 40 40 re f\n", true);
    TempFolder folder;
    const Picture picture = Render(one.tools.document, folder.File(L"wrapped.pdf"));
    // The red square covers PDF x and y from 150 to 190, so at picture (170, 30) it must be red.
    // Had the old quarter scale still applied, the square would cover 37.5 to 47.5, around picture
    // (42, 158), which must stay white. The blue square drawn before the scale shows at (5, 195).
    EXPECT_EQ(picture.At(170, 30), Shade::Red);   // PDF (170, 170), not a quarter of it
    EXPECT_EQ(picture.At(42, 158), Shade::White);
    EXPECT_EQ(picture.At(5, 195), Shade::Blue);
}

// stroke and fill become the state's /CA and /ca; state is the name AddOpacityState must return.
struct OpacityCase {
    const char* name;
    float stroke;
    float fill;
    const char* state;
};

class OpacityState : public testing::TestWithParam<OpacityCase> {};

// Fully opaque input returns an empty name and creates no /ExtGState. Any other input returns a
// name and stores a state whose /CA and /ca equal the given values, even when a value is above 1,
// as 1.2 is.
TEST_P(OpacityState, IsNamedByItsPercentages) {
    const OpacityCase& c = GetParam();
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100] /Resources << >>"));
    EXPECT_EQ(one.page.AddOpacityState(c.stroke, c.fill), c.state);
    pdf_obj* states = mu::Call(pdf_dict_get, one.Resources(), PDF_NAME(ExtGState));
    if (std::string(c.state).empty()) {
        EXPECT_EQ(states, nullptr);
        return;
    }
    pdf_obj* state = mu::Call(pdf_dict_gets, states, c.state);
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(mu::Call(pdf_to_real, mu::Call(pdf_dict_get, state, PDF_NAME(CA))), c.stroke);
    EXPECT_FLOAT_EQ(mu::Call(pdf_to_real, mu::Call(pdf_dict_get, state, PDF_NAME(ca))), c.fill);
}

const OpacityCase kOpacityCases[] = {
    {"Opaque", 1, 1, ""},
    {"HalfStroke", 0.5f, 1, "fitzca5099"},
    {"AboveOneAndAlmostNothing", 1.2f, 0.004f, "fitzca9900"},
    {"SingleDigitsGetALeadingZero", 0, 0.05f, "fitzca0005"},
    {"HalfAndThird", 0.5f, 0.3f, "fitzca5030"},
    {"HalvesRoundAwayFromZero", 0.125f, 0.5f, "fitzca1350"},
};
INSTANTIATE_TEST_SUITE_P(Layer, OpacityState, testing::ValuesIn(kOpacityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The page starts without /Resources. The second call with the same opacities finds the existing
// key, so /ExtGState holds one entry.
TEST(OpacityStateOf, SameOpacitiesAreStoredOnce) {
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    EXPECT_EQ(one.page.AddOpacityState(0.5f, 0.5f), "fitzca5050");
    EXPECT_EQ(one.page.AddOpacityState(0.5f, 0.5f), "fitzca5050");
    pdf_obj* states = mu::Call(pdf_dict_get, one.Resources(), PDF_NAME(ExtGState));
    EXPECT_EQ(mu::Call(pdf_dict_len, states), 1);
}

// A page that inherits its resources keeps showing its image after a state is added.
TEST(OpacityStateOf, InheritedResourcesStayReachable) {
    // The one-pixel image is object 4 and the content stream 5, with the image reached only
    // through the page tree's /Resources.
    const std::string image = StreamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                           "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                           std::string("\xff\x00\x00", 3));
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100] /Contents 5 0 R",
                           {image, StreamObject("", "q 100 0 0 100 0 0 cm /Im0 Do Q")},
                           "/Resources << /XObject << /Im0 4 0 R >> >>"));
    // Adding the state gives the page its own /Resources. That dictionary still carries the
    // inherited /XObject Im0 next to the new /ExtGState, and the red render at the centre shows
    // the image is still drawn.
    const std::string name = one.page.AddOpacityState(0.5f, 0.5f);
    pdf_obj* own = one.Resources();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(mu::Call(pdf_dict_getp, own, "XObject/Im0"), nullptr);
    EXPECT_NE(mu::Call(pdf_dict_gets, mu::Call(pdf_dict_get, own, PDF_NAME(ExtGState)), name.c_str()),
              nullptr);
    // The page tree's dictionary is not changed for the other pages.
    pdf_obj* tree = mu::Call(pdf_dict_get, mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Parent)),
                             PDF_NAME(Resources));
    EXPECT_EQ(mu::Call(pdf_dict_get, tree, PDF_NAME(ExtGState)), nullptr);
    TempFolder folder;
    EXPECT_EQ(Render(one.tools.document, folder.File(L"p.pdf")).At(50, 50), Shade::Red);
}

TEST(OptionalContentName, ReusesOrNumbersTheProperty) {
    // These become objects 4 (an OCG), 5 (an OCG), 6 (an OCMD) and 7 (a font). /Properties lists
    // object 5 twice (MC0, MC1) and object 4 once (MC3).
    const std::vector<std::string> objects = {"<< /Type /OCG /Name (one) >>",
                                              "<< /Type /OCG /Name (two) >>",
                                              "<< /Type /OCMD /OCGs [4 0 R] >>", "<< /Type /Font >>"};
    OnePage one(OnePagePdf(
        "/MediaBox [0 0 100 100] /Resources << /Properties << /MC0 5 0 R /MC1 5 0 R /MC3 4 0 R >> >>",
        objects));
    // Xref 0 gives an empty name without touching /Properties. A listed xref returns its existing
    // name, and for object 5, listed twice, the name returned is the last in name order, MC1. The
    // unlisted OCMD 6 gets MC2, the first unused MCn, which fills the gap between MC1 and MC3.
    EXPECT_EQ(one.page.GetOptionalContentName(0), "");
    EXPECT_EQ(one.page.GetOptionalContentName(4), "MC3");
    EXPECT_EQ(one.page.GetOptionalContentName(5), "MC1");  // the last name in name order
    EXPECT_EQ(GetResourceProperties(one.page.Object()).size(), 3u);
    EXPECT_EQ(one.page.GetOptionalContentName(6), "MC2");
    const std::map<std::string, int> expected = {{"MC0", 5}, {"MC1", 5}, {"MC2", 6}, {"MC3", 4}};
    EXPECT_EQ(GetResourceProperties(one.page.Object()), expected);

    // A font, a negative xref and a number beyond the document are all refused with the same
    // message. The final size of 4 shows that none of these calls added a property.
    for (const int bad : {7, -1, 99, -5}) {
        try {
            one.page.GetOptionalContentName(bad);
            ADD_FAILURE() << bad << ": no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "bad optional content: 'oc'");
        }
    }
    EXPECT_EQ(GetResourceProperties(one.page.Object()).size(), 4u);
}

TEST(PutDictPath, MakesOnlyWhatIsMissing) {
    // PutDictPath creates each missing dictionary along the key path and puts the given object at
    // the last key. On a page without /Resources, this makes /Resources hold only the new empty
    // /Font.
    OnePage bare(OnePagePdf("/MediaBox [0 0 100 100]"));
    pdf_document* document = bare.tools.document.get();
    const mu::Object fonts = mu::Own(pdf_new_dict, document, 1);
    PutDictPath(document, bare.page.Object(), fonts.get(), {PDF_NAME(Resources), PDF_NAME(Font)});
    EXPECT_EQ(ObjectText(bare.Resources()), "<</Font<<>>>>");

    // With an existing /Resources, only /Font is added and /ProcSet is kept. ObjectText prints
    // without spaces, so the expected text is exact.
    OnePage withResources(OnePagePdf("/MediaBox [0 0 100 100] /Resources << /ProcSet [/PDF] >>"));
    const mu::Object more = mu::Own(pdf_new_dict, withResources.tools.document.get(), 1);
    PutDictPath(withResources.tools.document.get(), withResources.page.Object(), more.get(),
                {PDF_NAME(Resources), PDF_NAME(Font)});
    EXPECT_EQ(ObjectText(withResources.Resources()), "<</ProcSet[/PDF]/Font<<>>>>");
}

TEST(LayerStrings, EscapeNameString) {
    // ASCII bytes pass through unchanged. A non-ASCII byte is replaced by the backslash escape
    // shown, and an empty string stays empty.
    EXPECT_EQ(EscapeNameString("A\xDC" "B"), "A\\0x220B");
    EXPECT_EQ(EscapeNameString("Helvetica-Bold"), "Helvetica-Bold");
    EXPECT_EQ(EscapeNameString(""), "");
}

TEST(LayerStrings, UnescapeUnicode) {
    EXPECT_EQ(UnescapeUnicode("x\\u0041y", "strict"), "xAy");
    EXPECT_EQ(UnescapeUnicode("\\U00000042", "strict"), "B");
    EXPECT_EQ(UnescapeUnicode("a\\b\\", "strict"), "a\\b\\");
    EXPECT_EQ(UnescapeUnicode("\\u00e9", "strict"), "\xC3\xA9");
    EXPECT_EQ(UnescapeUnicode("", "strict"), "");
    EXPECT_EQ(UnescapeUnicode("end\\u41", "lenient"), "end\\u41");
    try {
        UnescapeUnicode("end\\u41", "strict");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Incomplete escape sequence.");
    }
    EXPECT_EQ(ParseUnicodeEscape("\\u004g"), "\x04");
    EXPECT_EQ(ParseUnicodeEscape("\\uzzzz"), std::string(1, '\0'));
    EXPECT_EQ(ParseUnicodeEscape("\\x0041"), "");
    EXPECT_EQ(ParseUnicodeEscape("\\u41"), "");
}

TEST(LayerStrings, PrintedObjectIsCompact) {
    // PrintPdfObject prints without blanks between tokens, and PdfBufferToString turns an empty
    // mu::Buffer into an empty string.
    const mu::PdfDocument document = OpenPdf(OnePagePdf("/MediaBox [0 0 1 1]", {"<< /Type /OCG >>"}));
    const mu::Object object = mu::Own(pdf_load_object, document.get(), 4);
    EXPECT_EQ(PdfBufferToString(PrintPdfObject(object.get())), "<</Type/OCG>>");
    EXPECT_EQ(PdfBufferToString(mu::Buffer()), "");
}

TEST(LayerStrings, NumbersReadBackWithoutExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // FormatDouble never uses an exponent. -0 and NaN both print as "0", 11 * 1.2 prints as 13.2
    // with its binary rounding error hidden, and 1e-7 is written out in full.
    const Case cases[] = {{11, "11"},         {0, "0"},          {-0.0, "0"},
                          {0.5, "0.5"},       {-0.5, "-0.5"},    {11 * 1.2, "13.2"},
                          {842 - 808, "34"},  {595, "595"},      {1e-7, "0.0000001"},
                          {0.1, "0.1"},
                          {std::numeric_limits<double>::quiet_NaN(), "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatDouble(c.value), c.text) << c.value;
    // 1e20 must come out as plain digits that read back, through std::stof, to the same float.
    const std::string large = FormatDouble(1e20);
    EXPECT_EQ(large.find_first_not_of("0123456789"), std::string::npos) << large;
    EXPECT_EQ(std::stof(large), 1e20f);
    // FormatNumberList formats each number with the given format and joins them with single
    // spaces; an empty list gives an empty string.
    EXPECT_EQ(FormatNumberList({531, 34}, "%g"), "531 34");
    EXPECT_EQ(FormatNumberList({}, "%g"), "");
}

}  // namespace
