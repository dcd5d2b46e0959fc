// Fonts of the object-level layer: the registry tables, font names, putting standard, CJK and
// embedded fonts on a page, finding fonts a page already has, and reading font objects back.

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/font_registry.h"
#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_fonts.h"

using namespace layertest;
using namespace pdftest;

namespace {

// Looks a key up by C string. A missing key comes back as null, which the tests compare against
// nullptr. The returned object is borrowed from the dictionary, so it must not be dropped here.
pdf_obj* Entry(pdf_obj* dict, const char* key) { return mu::Call(pdf_dict_gets, dict, key); }
// Reads a name-valued entry as a std::string so the tests can compare it directly with literals
// such as "Type1".
std::string NameOf(pdf_obj* dict, const char* key) {
    return mu::Call(pdf_to_name, mu::Call(pdf_dict_gets, dict, key));
}

// Runs the call and expects it to throw Error with exactly the given message. If the call returns
// normally, the test is marked failed but keeps running. An exception of another type is not
// caught here, so it escapes and GoogleTest reports it as a failure.
template <typename Error>
void ExpectError(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), text);
    }
}

// Checks spot rows of the two 256-entry tables, which are indexed by character code and hold a
// glyph and a width each. Rows whose glyph equals the code are characters the table maps itself.
// Rows showing glyph 183 with one shared width are codes that get the same filler entry. For
// example, Symbol codes 0, 31, 127, 159, 240 and 255 all give glyph 183 and width 0.46.
TEST(FontRegistry, TellingRowsOfTheWidthTables) {
    const FontRegistry& registry = FontRegistry::Instance();
    ASSERT_EQ(registry.symbolGlyphs.size(), 256u);
    ASSERT_EQ(registry.zapfGlyphs.size(), 256u);
    struct Row {
        int code;
        int glyph;
        double width;
    };
    for (const Row row : {Row{32, 32, 0.25}, Row{33, 33, 0.333}, Row{34, 34, 0.713}, Row{48, 48, 0.5},
                          Row{57, 57, 0.5}, Row{65, 65, 0.722}, Row{97, 97, 0.631},
                          Row{171, 171, 1.042}, Row{254, 254, 0.494}, Row{160, 160, 0.25},
                          Row{0, 183, 0.46}, Row{31, 183, 0.46}, Row{127, 183, 0.46},
                          Row{159, 183, 0.46}, Row{240, 183, 0.46}, Row{255, 183, 0.46}}) {
        EXPECT_EQ(registry.symbolGlyphs[row.code].glyph, row.glyph) << "Symbol " << row.code;
        EXPECT_DOUBLE_EQ(registry.symbolGlyphs[row.code].width, row.width) << "Symbol " << row.code;
    }
    // In ZapfDingbats, codes 141, 160 and 254 take the filler glyph 183 with width 0.788. Code 161
    // sits right next to 160 yet keeps its own glyph, so the filler codes do not form one unbroken
    // range above 127.
    for (const Row row : {Row{32, 32, 0.278}, Row{33, 33, 0.974}, Row{34, 34, 0.961}, Row{48, 48, 0.911},
                          Row{65, 65, 0.692}, Row{97, 97, 0.789}, Row{171, 171, 0.626},
                          Row{141, 183, 0.788}, Row{160, 183, 0.788}, Row{254, 183, 0.788},
                          Row{161, 161, 0.732}}) {
        EXPECT_EQ(registry.zapfGlyphs[row.code].glyph, row.glyph) << "ZapfDingbats " << row.code;
        EXPECT_DOUBLE_EQ(registry.zapfGlyphs[row.code].width, row.width) << "ZapfDingbats " << row.code;
    }
}

// StandardName matches an alias in any case ("HELV" gives Helvetica) and returns an exact base-14
// name unchanged. Any other name gives an empty result. LookUpCjkFontKey, by contrast, is
// case-sensitive: "China-SS" gives ordering -1, the value for an unknown key.
TEST(FontRegistry, NamesAndAliases) {
    const FontRegistry& registry = FontRegistry::Instance();
    ASSERT_EQ(registry.base14Names.size(), 14u);
    EXPECT_EQ(registry.base14Names.front(), "Courier");
    EXPECT_EQ(registry.base14Names.back(), "ZapfDingbats");
    EXPECT_EQ(registry.fontAliases.size(), 28u);
    EXPECT_EQ(registry.fontAliases.at("helvetica-boldoblique"), "Helvetica-BoldOblique");
    EXPECT_EQ(registry.fontAliases.at("tiit"), "Times-Italic");
    EXPECT_EQ(registry.StandardName("HELV"), "Helvetica");
    EXPECT_EQ(registry.StandardName("Times-Roman"), "Times-Roman");
    EXPECT_EQ(registry.StandardName("arial"), "");
    EXPECT_EQ(LookUpCjkFontKey("china-ss").ordering, 1);
    EXPECT_TRUE(LookUpCjkFontKey("china-ss").serif);
    EXPECT_EQ(LookUpCjkFontKey("korea").ordering, 3);
    EXPECT_FALSE(LookUpCjkFontKey("korea").serif);
    EXPECT_EQ(LookUpCjkFontKey("China-SS").ordering, -1);
}

// The refused names contain a blank, a control character or one of the PDF delimiters ()<>[]{}/%.
// The accepted names show that multibyte UTF-8, '#', the DEL byte 0x7f and the empty string all
// pass the check.
TEST(CheckFontName, RefusesBlanksControlsAndDelimiters) {
    for (const char* bad : {"my font", "a(b", "x)", "<", "F>", "[", "]", "{", "}", "a/b", "50%",
                            "tab\t", "\x1f"})
        EXPECT_FALSE(CheckFontName(bad)) << bad;
    for (const char* good : {"helv", "china-ss", "\xE5\xAE\x8B\xE4\xBD\x93", "F1#2", "\x7f", ""})
        EXPECT_TRUE(CheckFontName(good)) << good;
}

// Inserting "helv" makes a Type1 Helvetica object and lists it in the page's /Resources /Font
// under the name as given. The cached FontInfo has ext "n/a" because there is no font file, simple
// 1 and ordering -1. Its ascender is positive and its descender negative.
TEST(InsertFont, StandardFontIsMadeOnceAndListedUnderItsName) {
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    const int xref = one.page.InsertFont("helv", L"");
    ASSERT_GT(xref, 0);
    const mu::Object font = mu::Own(pdf_load_object, one.tools.document.get(), xref);
    EXPECT_EQ(NameOf(font.get(), "Subtype"), "Type1");
    EXPECT_EQ(NameOf(font.get(), "BaseFont"), "Helvetica");
    EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), "helv")), xref);

    const FontInfo cached = one.tools.FindFontInfo(xref);
    EXPECT_EQ(cached.name, "Helvetica");
    EXPECT_EQ(cached.ext, "n/a");
    EXPECT_EQ(cached.simple, 1);
    EXPECT_EQ(cached.ordering, -1);
    EXPECT_GT(cached.ascender, 0.5f);
    EXPECT_LT(cached.descender, 0);

    // The object count is taken before the repeated inserts. If the count is unchanged afterwards,
    // the calls added nothing. Both the plain name and the name with a leading slash return the
    // existing xref and leave one cache entry.
    const int objects = one.ObjectCount();
    EXPECT_EQ(one.page.InsertFont("helv", L""), xref);
    EXPECT_EQ(one.page.InsertFont("/helv", L""), xref);
    EXPECT_EQ(one.ObjectCount(), objects);
    EXPECT_EQ(one.tools.fontInfos.size(), 1u);
}

// Each case starts from a fresh page with an empty /Resources. The listed key keeps the caller's
// spelling and case, with only a leading slash removed, while /BaseFont always gets the standard
// name. For example, "/tibo" is listed as tibo with /BaseFont Times-Bold.
TEST(InsertFont, AliasesInAnyCaseAndTheLeadingSlash) {
    struct Case {
        const char* name;
        const char* listedAs;
        const char* baseFont;
    };
    for (const Case c : {Case{"Helv", "Helv", "Helvetica"}, Case{"HELV", "HELV", "Helvetica"},
                         Case{"/tibo", "tibo", "Times-Bold"}, Case{"Courier-Oblique", "Courier-Oblique",
                                                                   "Courier-Oblique"}}) {
        SCOPED_TRACE(c.name);
        OnePage one(OnePagePdf("/MediaBox [0 0 100 100] /Resources << >>"));
        const int xref = one.page.InsertFont(c.name, L"");
        EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), c.listedAs)), xref);
        const mu::Object font = mu::Own(pdf_load_object, one.tools.document.get(), xref);
        EXPECT_EQ(NameOf(font.get(), "BaseFont"), c.baseFont);
    }
}

// Each CJK key becomes a Type0 font whose cached ordering depends on the key: china-t 0, china-ss
// 1, japan-s 2, korea 3. The cache marks these fonts as not simple, without a font file extension
// and without a glyph width table.
TEST(InsertFont, CjkKeysMakeType0FontsOfTheirScript) {
    struct Case {
        const char* key;
        int ordering;
    };
    for (const Case c : {Case{"china-ss", 1}, Case{"korea", 3}, Case{"japan-s", 2}, Case{"china-t", 0}}) {
        SCOPED_TRACE(c.key);
        OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
        const int xref = one.page.InsertFont(c.key, L"");
        const mu::Object font = mu::Own(pdf_load_object, one.tools.document.get(), xref);
        EXPECT_EQ(NameOf(font.get(), "Subtype"), "Type0");
        EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), c.key)), xref);
        const FontInfo cached = one.tools.FindFontInfo(xref);
        EXPECT_EQ(cached.ordering, c.ordering);
        EXPECT_EQ(cached.simple, 0);
        EXPECT_EQ(cached.ext, "n/a");
        EXPECT_TRUE(cached.glyphs.empty());
    }
}

// Names that are neither aliases nor CJK keys (the match is case-sensitive, hence "China-SS")
// throw runtime_error. Bad characters throw invalid_argument, and the message quotes the name
// without its leading slash, so "/(x)" is reported as "(x)". The unchanged object count and the
// absent /Resources show that nothing was written before each refusal.
TEST(InsertFont, UnknownNamesAndBadCharactersAreRefused) {
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    const int objects = one.ObjectCount();
    for (const char* name : {"arial", "China-SS", "Helvetika"})
        ExpectError<std::runtime_error>([&] { one.page.InsertFont(name, L""); }, "Cannot insert font");
    ExpectError<std::invalid_argument>([&] { one.page.InsertFont("my font", L""); },
                                       "bad fontname chars my font");
    ExpectError<std::invalid_argument>([&] { one.page.InsertFont("/(x)", L""); },
                                       "bad fontname chars (x)");
    EXPECT_EQ(one.ObjectCount(), objects);
    EXPECT_EQ(mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Resources)), nullptr);

    // A default-made PdfPageTools given only a shared page is refused with the message shown.
    PdfPageTools orphan;
    orphan.page = one.page.page.Share();
    ExpectError<std::invalid_argument>([&] { orphan.InsertFont("helv", L""); },
                                       "orphaned object: parent is None");
}

// Writes MuPDF's built-in Helvetica data to a .cff file and embeds it. The result is a Type0 font
// with /DescendantFonts, a non-simple cache entry and a real file extension. A path that does not
// exist makes InsertFont throw mu::Error.
TEST(InsertFont, EmbeddedFontFromAFile) {
    TempFolder folder;
    const std::wstring path = folder.File(L"sans.cff");
    // fz_lookup_base14_font fills size with the byte length. The data is turned into a std::string
    // using that length, because font data may contain zero bytes.
    int size = 0;
    const unsigned char* data = mu::Call(fz_lookup_base14_font, "Helvetica", &size);
    WriteText(path, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)));

    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    const int xref = one.page.InsertFont("MySans", path);
    const mu::Object font = mu::Own(pdf_load_object, one.tools.document.get(), xref);
    EXPECT_EQ(NameOf(font.get(), "Subtype"), "Type0");
    EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), "MySans")), xref);
    const FontInfo cached = one.tools.FindFontInfo(xref);
    EXPECT_EQ(cached.simple, 0);
    EXPECT_NE(cached.ext, "n/a");
    EXPECT_FALSE(mu::Call(pdf_is_null, mu::Call(pdf_dict_getp, font.get(), "DescendantFonts")));
    EXPECT_THROW(one.page.InsertFont("Missing", folder.File(L"none.ttf")), mu::Error);
}

// A page with no /Resources gets a new dictionary with /Font. A /Resources dictionary without
// /Font gains one and keeps its /ProcSet.
TEST(InsertFont, ResourcesAreMadeWhereMissing) {
    OnePage bare(OnePagePdf("/MediaBox [0 0 100 100]"));
    bare.page.InsertFont("helv", L"");
    EXPECT_NE(bare.PageFonts(), nullptr);

    OnePage noFonts(OnePagePdf("/MediaBox [0 0 100 100] /Resources << /ProcSet [/PDF] >>"));
    noFonts.page.InsertFont("cour", L"");
    pdf_obj* resources = mu::Call(pdf_dict_get, noFonts.page.Object(), PDF_NAME(Resources));
    EXPECT_NE(mu::Call(pdf_dict_get, resources, PDF_NAME(ProcSet)), nullptr);
    EXPECT_NE(Entry(noFonts.PageFonts(), "cour"), nullptr);
}

// A page that inherits its resources still shows its image and keeps its inherited fonts.
TEST(InsertFont, InheritedResourcesStayReachable) {
    // The image is object 4, the content stream 5 and the Courier font 6, all reached only through
    // the page tree's /Resources. After the insert, the page's own /Font holds both helv and the
    // inherited F0, while the tree's /Font does not get helv. The blue centre pixel shows that the
    // image is still found after the page has its own /Resources.
    const std::string image = StreamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                           "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                           std::string("\x00\x00\xff", 3));
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100] /Contents 5 0 R",
                           {image, StreamObject("", "q 100 0 0 100 0 0 cm /Im0 Do Q"),
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                           "/Resources << /XObject << /Im0 4 0 R >> /Font << /F0 6 0 R >> >>"));
    const int xref = one.page.InsertFont("helv", L"");
    EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), "helv")), xref);
    EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), "F0")), 6);
    pdf_obj* tree = mu::Call(pdf_dict_getp, mu::Call(pdf_dict_get, one.page.Object(), PDF_NAME(Parent)),
                             "Resources/Font");
    EXPECT_EQ(Entry(tree, "helv"), nullptr) << "the other pages' fonts changed";
    TempFolder folder;
    EXPECT_EQ(Render(one.tools.document, folder.File(L"p.pdf")).At(50, 50), Shade::Blue);
}

// A font the page uses inside a form, found by its base name, is listed on the page itself
// under the name the new text selects it by.
TEST(InsertFont, FontFoundInAFormIsListedOnThePage) {
    // Object 4 is a form that lists Helvetica (object 5) as F3, and the page reaches that form
    // only through its /XObject.
    OnePage one(OnePagePdf(
        "/MediaBox [0 0 100 100] /Resources << /XObject << /Fm0 4 0 R >> >>",
        {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F3 5 0 R >> >>",
                      ""),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    // Taken before the insert so the equality after it proves object 5 was reused rather than
    // copied.
    const int objects = one.ObjectCount();
    EXPECT_EQ(one.page.InsertFont("Helvetica", L""), 5);
    EXPECT_EQ(mu::Call(pdf_to_num, Entry(one.PageFonts(), "Helvetica")), 5);
    EXPECT_EQ(one.ObjectCount(), objects);
    EXPECT_EQ(one.tools.FindFontInfo(5).name, "Helvetica");
    EXPECT_EQ(one.page.FindPageFont("F3").xref, 5);
    EXPECT_TRUE(one.page.FindPageFont("F4").name.empty());
}

// Objects start at 4: a CIDFontType2 font, an image, a Type1 font without /BaseFont, a TrueType
// font with descriptor 8, and a font file 9. The CIDFontType2 font and the image both give an
// empty name. The font without /BaseFont is named from /Name. The TrueType font reports ttf and
// carries the raw stream bytes in its content buffer.
TEST(ExtractFont, DescribesFontDictionariesOnly) {
    const mu::PdfDocument document = OpenPdf(OnePagePdf(
        "",
        {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Desc >>",
         StreamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1", "x"),
         "<< /Type /Font /Subtype /Type1 /Name /F1 >>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Emb /FontDescriptor 8 0 R >>",
         "<< /FontFile2 9 0 R >>", StreamObject("", "TTFDATA")}));
    PdfDocTools tools(document);
    EXPECT_TRUE(tools.ExtractFont(4).name.empty());
    EXPECT_TRUE(tools.ExtractFont(5).name.empty());
    const FontInfo named = tools.ExtractFont(6);
    EXPECT_EQ(named.name, "F1");
    EXPECT_EQ(named.type, "Type1");
    EXPECT_EQ(named.ext, "n/a");
    EXPECT_FALSE(named.content);
    const FontInfo embedded = tools.ExtractFont(7);
    EXPECT_EQ(embedded.ext, "ttf");
    ASSERT_TRUE(embedded.content);
    EXPECT_EQ(std::string(mu::Call(fz_string_from_buffer, embedded.content.get())), "TTFDATA");
}

// Font 4 uses descriptor 5, which has both /FontFile2 and /FontFile3, and the /FontFile3 stream
// ("three") is the one returned. Font 8's /FontFile3 stream has a number as its /Subtype, so the
// call prints a message to stdout and returns an empty buffer. Xref 0 also gives an empty buffer.
TEST(LoadFontFileBuffer, LaterFontFileKeysWin) {
    const mu::PdfDocument document = OpenPdf(OnePagePdf(
        "",
        {"<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile2 6 0 R /FontFile3 7 0 R >>",
         StreamObject("", "two"), StreamObject("/Subtype /OpenType", "three"),
         "<< /Type /Font /FontDescriptor 9 0 R >>", "<< /FontFile3 10 0 R >>",
         StreamObject("/Subtype 7", "bad")}));
    const mu::Buffer three = LoadFontFileBuffer(document.get(), 4);
    ASSERT_TRUE(three);
    EXPECT_EQ(std::string(mu::Call(fz_string_from_buffer, three.get())), "three");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadFontFileBuffer(document.get(), 8));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid font descriptor subtype\n");
    EXPECT_FALSE(LoadFontFileBuffer(document.get(), 0));
}

}  // namespace
