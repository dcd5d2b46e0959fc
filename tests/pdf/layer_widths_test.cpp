// Glyph widths of font objects (and the font cache they complete) and text lengths in the
// built-in fonts.

#include <stdexcept>

#include <gtest/gtest.h>

#include "layer_fixtures.h"
#include "pdf/layer/font_registry.h"

using namespace layertest;

namespace {

// Widths are in em units, per code up to the given limit, and InsertFont returns the xref that is
// measured. The first call stores the result in fontInfos.
TEST(GetCharWidths, StandardFontIsMeasuredOnceAndThenServedFromTheCache) {
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    const int xref = one.page.InsertFont("helv", L"");
    const std::vector<GlyphWidth> glyphs = one.tools.GetCharWidths(xref, 256, FontInfo());
    ASSERT_EQ(glyphs.size(), 256u);
    EXPECT_NEAR(glyphs['1'].width, 0.556, 1e-3);
    EXPECT_NEAR(glyphs['W'].width, 0.944, 1e-3);
    EXPECT_GT(glyphs['A'].glyph, 0);
    // WinAnsi code 0x80 is the euro sign, measured as such.
    EXPECT_GT(glyphs[0x80].glyph, 0);
    EXPECT_NEAR(glyphs[0x80].width, 0.556, 1e-3);
    const FontInfo cached = one.tools.FindFontInfo(xref);
    EXPECT_EQ(cached.simple, 1);
    EXPECT_EQ(cached.ordering, -1);

    // Served from the cache: a marked entry comes back as it is.
    one.tools.fontInfos[0].glyphs['1'].width = 9;
    EXPECT_EQ(one.tools.GetCharWidths(xref, 256, FontInfo())['1'].width, 9);
    // A larger limit measures again and overwrites the entry.
    const std::vector<GlyphWidth> more = one.tools.GetCharWidths(xref, 300, FontInfo());
    EXPECT_EQ(more.size(), 300u);
    EXPECT_NEAR(more['1'].width, 0.556, 1e-3);
    ASSERT_EQ(one.tools.fontInfos.size(), 1u);
    EXPECT_EQ(one.tools.fontInfos[0].glyphs.size(), 300u);
}

// A CJK font yields no per-code list but is still cached, with ordering 1, simple 0 and a nonzero
// height.
TEST(GetCharWidths, CjkFontHasNoGlyphList) {
    OnePage one(OnePagePdf("/MediaBox [0 0 100 100]"));
    const int xref = one.page.InsertFont("china-ss", L"");
    EXPECT_TRUE(one.tools.GetCharWidths(xref, 256, FontInfo()).empty());
    const FontInfo cached = one.tools.FindFontInfo(xref);
    EXPECT_EQ(cached.ordering, 1);
    EXPECT_EQ(cached.simple, 0);
    EXPECT_TRUE(cached.glyphs.empty());
    EXPECT_GT(cached.ascender - cached.descender, 0.5f);
}

// Object 4 is the Symbol font. Its widths are copied from the registry table entry for entry. With
// no embedded file the ascender and descender take the defaults 0.96 and -0.24.
TEST(GetCharWidths, SymbolFontTakesTheRegistryTable) {
    PdfDocTools tools(OpenPdf(OnePagePdf("", {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"})));
    const std::vector<GlyphWidth> glyphs = tools.GetCharWidths(4, 256, FontInfo());
    const std::vector<GlyphWidth>& table = FontRegistry::Instance().symbolGlyphs;
    ASSERT_EQ(glyphs.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(glyphs[i].glyph, table[i].glyph);
        EXPECT_EQ(glyphs[i].width, table[i].width);
    }
    const FontInfo cached = tools.FindFontInfo(4);
    EXPECT_EQ(cached.name, "Symbol");
    EXPECT_EQ(cached.simple, 1);
    EXPECT_FLOAT_EQ(cached.ascender, 0.96f);  // no embedded file
    EXPECT_FLOAT_EQ(cached.descender, -0.24f);
}

// An object that is not a font throws before anything is cached.
TEST(GetCharWidths, ObjectThatIsNoFontIsRefused) {
    PdfDocTools tools(OpenPdf(OnePagePdf("", {StreamObject("/Type /XObject /Subtype /Image", "x")})));
    try {
        tools.GetCharWidths(4, 256, FontInfo());
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "xref is not a font");
    }
    EXPECT_TRUE(tools.fontInfos.empty());
}

// A damaged embedded font file gives the default measures instead of failing the caller.
TEST(GetCharWidths, DamagedEmbeddedFontGivesTheDefaults) {
    PdfDocTools tools(OpenPdf(OnePagePdf(
        "", {"<< /Type /Font /Subtype /TrueType /BaseFont /Broken /FontDescriptor 5 0 R >>",
             "<< /FontFile2 6 0 R >>", StreamObject("", "this is no TrueType file")})));
    EXPECT_TRUE(tools.GetCharWidths(4, 256, FontInfo()).empty());
    const FontInfo cached = tools.FindFontInfo(4);
    EXPECT_EQ(cached.ext, "ttf");
    EXPECT_EQ(cached.simple, 1);
    EXPECT_FLOAT_EQ(cached.ascender, 0.96f);
    EXPECT_FLOAT_EQ(cached.descender, -0.24f);
}

// length is the expected width at 11 points; for example "12" in helv is 2 × 0.556 × 11 = 12.232.
struct LengthCase {
    const char* name;
    std::string text;
    std::string font;
    float length;
};

class TextLength : public testing::TestWithParam<LengthCase> {};

TEST_P(TextLength, AtElevenPoints) {
    EXPECT_NEAR(GetTextLength(GetParam().text, GetParam().font), GetParam().length, 1e-3);
}

// Font keys match in any case. Courier gives 0.6 em for every character, so "iW" is 1.2 × 11. In a
// CJK font a surrogate pair counts as two units of one em each, giving 22. An unknown font and
// empty text both measure 0.
const LengthCase kLengthCases[] = {
    {"DigitsInHelvetica", "12", "helv", 12.232f},
    {"AliasInCapitals", "12", "HELV", 12.232f},
    {"FullStandardName", "12", "Helvetica", 12.232f},
    {"EuroIsAWinAnsiCharacter", "\xE2\x82\xAC", "helv", 0.556f * 11},
    {"OmegaIsMeasuredAsAMiddleDot", "\xCE\xA9", "helv", 0.278f * 11},
    {"CourierIsFixedPitch", "iW", "cour", 1.2f * 11},
    // Noto Serif CJK SC, the font MuPDF carries: 3 and 0 0.557 em, 1 0.471 em, / 0.352 em.
    {"CjkDigitsAndSlashAdvanceTheirOwnWidths", "3/10", "china-ss", (0.557f + 0.352f + 0.471f + 0.557f) * 11},
    {"CjkIdeographsOneEmEachNotBytes", "\xE7\xAC\xAC" "3\xE9\xA1\xB5", "china-ss", (1 + 0.557f + 1) * 11},
    {"CjkFullWidthCommaOneEm", "\xEF\xBC\x8C", "china-ss", 11},
    {"CjkNoBreakSpaceIsTheSpace", "\xC2\xA0", "china-ss", 0.256f * 11},
    {"CjkKeyInCapitals", "7", "CHINA-SS", 0.549f * 11},
    {"CjkCountsSurrogatePairsTwice", "\xF0\x9F\x98\x80", "japan", 22},
    {"UnknownFont", "12", "arial", 0},
    {"EmptyText", "", "helv", 0},
    {"SymbolTable", "ab", "symb", (0.631f + 0.549f) * 11},
    {"SymbolByteWithoutGlyph", "\x01", "Symbol", 0.46f * 11},
    {"ZapfTable", "!", "zadb", 0.974f * 11},
};
INSTANTIATE_TEST_SUITE_P(Layer, TextLength, testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
