// Image strings: parsing (including paths with apostrophes) and where a picture is drawn.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/image/image_attribute.h"
#include "kit/render/image_info.h"
#include "kit_test_util.h"

namespace {

using ui::HorAlign;
using ui::ImageAttribute;
using ui::UiRect;
using ui::VerAlign;

// One parse case: the input text, whether Parse should succeed, and the file, alignments, adaptive
// flag and width expected afterwards. An empty optional means that key must be left unset.
struct ParseCase {
    const char* name;
    std::wstring text;
    bool ok;
    std::wstring file;
    std::optional<HorAlign> halign;
    std::optional<VerAlign> valign;
    bool adaptive;
    std::optional<ui::SizeValue> width;
};

// The apostrophe cases expect a single quote to stay part of the path when a letter follows it,
// when a blank and more path text follow it, or when more text comes before the final quote, while
// a doubled quote collapses to one. The bare-path cases expect text with no key to be taken whole
// as the file, with its outer blanks trimmed.
const ParseCase kParseCases[] = {
    {"file_only", L"file='pelzorvin/pdf/edit.svg'", true, L"pelzorvin/pdf/edit.svg", {}, {}, false, {}},
    {"bare_path_is_the_file", L"pelzorvin/pdf/edit.svg", true, L"pelzorvin/pdf/edit.svg", {}, {}, false, {}},
    {"bare_absolute_path_with_blank", L" /home/u/my pics/a b.png ", true, L"/home/u/my pics/a b.png", {}, {}, false, {}},
    {"loading_picture", L"file='../public/loading/loading.png' width='100' height='100' valign='center' halign='center'",
     true, L"../public/loading/loading.png", HorAlign::Center, VerAlign::Center, false, ui::SizeValue::Fixed(100)},
    {"blank_in_file_and_trailing_blank", L"file='/tmp/a b.png' ", true, L"/tmp/a b.png", {}, {}, false, {}},
    {"adaptive_centred", L"file='/c/1.png' adaptive_dest_rect='true' halign='center' valign='center'", true,
     L"/c/1.png", HorAlign::Center, VerAlign::Center, true, {}},
    {"apostrophe_inside_a_word", L"file='/home/tom/Tom's scan.png' halign='center'", true,
     L"/home/tom/Tom's scan.png", HorAlign::Center, {}, false, {}},
    {"apostrophe_before_a_blank", L"file='/d/it' s.png' valign='bottom'", true, L"/d/it' s.png", {},
     VerAlign::Bottom, false, {}},
    {"apostrophe_at_the_end_unescaped_concatenation", L"file='/d/x'y.png'", true, L"/d/x'y.png", {}, {}, false, {}},
    {"doubled_apostrophe_escape", L"file='/d/a''b.png' halign='right'", true, L"/d/a'b.png", HorAlign::Right, {},
     false, {}},
    {"double_quotes", L"file=\"/d/q.png\" width=\"50%\"", true, L"/d/q.png", {}, {}, false, ui::SizeValue::Percent(50)},
    {"unknown_key_ignored", L"file='a.png' dpi_scale='false'", true, L"a.png", {}, {}, false, {}},
    {"empty_text", L"", true, L"", {}, {}, false, {}},
    {"unclosed_quote", L"file='a.png", false, L"", {}, {}, false, {}},
    {"bad_alignment", L"file='a.png' halign='middle'", false, L"", {}, {}, false, {}},
    {"bad_width", L"file='a.png' width='wide'", false, L"", {}, {}, false, {}},
};

class ImageStringParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ImageStringParse, Parses) {
    const ParseCase& c = GetParam();
    ImageAttribute attribute;
    // The marker shows both outcomes. A failed parse must leave it as it is, while a successful
    // parse, even of empty text, must replace it with the expected file.
    attribute.file = L"untouched";
    // ASSERT ends the case when the result differs, so the field checks never run against a parse
    // that went the other way.
    ASSERT_EQ(ImageAttribute::Parse(c.text, attribute), c.ok);
    if (!c.ok) {
        EXPECT_EQ(attribute.file, L"untouched") << "a failed parse leaves the attribute alone";
        return;
    }
    EXPECT_EQ(attribute.file, c.file);
    EXPECT_EQ(attribute.halign, c.halign);
    EXPECT_EQ(attribute.valign, c.valign);
    EXPECT_EQ(attribute.adaptiveDestRect, c.adaptive);
    // Most cases expect no width. '100' must become Fixed(100) and '50%' must become Percent(50).
    EXPECT_EQ(attribute.width, c.width);
}

// The name generator uses each case's name field, so every name must be unique and contain only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, ImageStringParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Each path is wrapped by QuoteImageValue and followed by another key. The test holds only if the
// quoted text parses back to the exact path and still ends before halign. The paths include an
// apostrophe inside a word, text shaped like a further key and value, a trailing apostrophe and
// doubled apostrophes.
TEST(ImageString, QuotedValueRoundTripsAnyPath) {
    const std::wstring paths[] = {L"/a/plain.png", L"/a/Tom's.png", L"/a/x' y='z.png", L"/a/end'", L"/a/''two''"};
    for (const std::wstring& path : paths) {
        ImageAttribute attribute;
        ASSERT_TRUE(ImageAttribute::Parse(L"file=" + ui::QuoteImageValue(path) + L" halign='center'", attribute));
        EXPECT_EQ(attribute.file, path);
        EXPECT_EQ(attribute.halign, HorAlign::Center);
    }
}

// A placement case: the image string, the control's rectangle (left, top, right, bottom), the
// picture's natural size, and the rectangle CalcDestRect must return, in the same coordinates as
// the control.
struct DestCase {
    const char* name;
    std::wstring text;
    UiRect control;
    ui::UiSize image;
    UiRect expected;
};

// Centring 40x20 in 100x100 gives left (100-40)/2 = 30 and top (100-20)/2 = 40. The 400x200
// picture scales by 100/400 to 100x50 with top 25. Adaptive 20x20 in 200x100 scales by 5 to
// 100x100 and is centred even without halign. The tall 50x200 scales by 0.5 to 25x100, and its
// left of 37.5 comes out as 37.
const DestCase kDestCases[] = {
    {"no_placement_fills_the_control", L"file='a.png'", {10, 10, 110, 60}, {20, 20}, {10, 10, 110, 60}},
    {"centred_natural_size", L"file='a.png' halign='center' valign='center'", {0, 0, 100, 100}, {40, 20},
     {30, 40, 70, 60}},
    {"centred_larger_picture_shrinks_keeping_proportion", L"file='a.png' halign='center' valign='center'",
     {0, 0, 100, 100}, {400, 200}, {0, 25, 100, 75}},
    {"fixed_size_bottom_right", L"file='a.png' width='10' height='12' halign='right' valign='bottom'",
     {0, 0, 50, 50}, {99, 99}, {40, 38, 50, 50}},
    {"adaptive_enlarges_and_centres", L"file='a.png' adaptive_dest_rect='true'", {0, 0, 200, 100}, {20, 20},
     {50, 0, 150, 100}},
    {"adaptive_tall_picture", L"file='a.png' adaptive_dest_rect='true' halign='center' valign='center'",
     {0, 0, 100, 100}, {50, 200}, {37, 0, 62, 100}},
    {"dest_is_relative_to_the_control", L"file='a.png' dest='5,6,25,26'", {100, 200, 300, 400}, {1, 1},
     {105, 206, 125, 226}},
    {"percent_width", L"file='a.png' width='50%' height='auto'", {0, 0, 80, 80}, {10, 30}, {0, 0, 40, 30}},
};

class ImageDestRect : public ::testing::TestWithParam<DestCase> {};

TEST_P(ImageDestRect, Places) {
    const DestCase& c = GetParam();
    ImageAttribute attribute;
    ASSERT_TRUE(ImageAttribute::Parse(c.text, attribute));
    // A fixed 10x12 at bottom right of 50x50 gives 40,38 whatever the picture size. A dest of
    // 5,6,25,26 is shifted by the control's 100,200. A width of 50% of 80 gives 40, and height
    // 'auto' keeps the picture's own 30 rather than scaling it.
    EXPECT_EQ(attribute.CalcDestRect(c.control, c.image), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageDestRect, ::testing::ValuesIn(kDestCases),
                         [](const ::testing::TestParamInfo<DestCase>& info) { return std::string(info.param.name); });

// Image headers made in code: the loader reads sizes (and GIF frames) without decoding.
TEST(ImageInfo, ReadsSizesFromHeaders) {
    // A PNG signature and IHDR chunk start with no pixel data. The loader must report 600 by 800
    // from this alone.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0x02, 0x58, 0, 0, 0x03, 0x20, 8, 6, 0, 0, 0};
    // The SVG has no width or height attributes, so the 24 by 24 must come from the viewBox.
    const std::string svgText = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M0 0'/></svg>";
    const std::vector<uint8_t> svg(svgText.begin(), svgText.end());
    // A GIF with two 1x1 frames of 200 ms and 300 ms.
    const std::vector<uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
        0x21, 0xF9, 4, 0, 20, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
        0x21, 0xF9, 4, 0, 30, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    // One ImageInfo is reused across the reads, so each successful LoadInfo must overwrite the
    // fields left by the previous format.
    ui::HeaderImageInfoLoader loader;
    ui::ImageInfo info;
    ASSERT_TRUE(loader.LoadInfo(png, info));
    EXPECT_EQ(info.width, 600);
    EXPECT_EQ(info.height, 800);
    ASSERT_TRUE(loader.LoadInfo(svg, info));
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 24);
    ASSERT_TRUE(loader.LoadInfo(gif, info));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.frameCount, 2);
    EXPECT_EQ(info.frameDelaysMs, (std::vector<int>{200, 300}));
    // Four bytes that match no image signature, and the PNG cut to its first 20 of 29 bytes, which
    // ends before the header does, must both be rejected.
    EXPECT_FALSE(loader.LoadInfo(std::vector<uint8_t>{'n', 'o', 'p', 'e'}, info));
    EXPECT_FALSE(loader.LoadInfo(std::vector<uint8_t>(png.begin(), png.begin() + 20), info)) << "cut header";
}

}  // namespace
