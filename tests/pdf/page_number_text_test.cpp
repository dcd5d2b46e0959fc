// The text of a page number in each style and where it stands on the page.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>

#include "pdf/ops/page_number_text.h"

namespace {

// One row of the text table. `format` reaches FormatPageNumber by address, and `count` is the
// total that the "of total" styles print.
struct TextCase {
    const char* name;
    int format;
    int page;
    int count;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Each style from 0 to 10 has a row, and 11 and -1 fall back to the plain decimal page. The letter
// styles go on past the alphabet: page 26 is "Z" and page 28 is "ab".
const TextCase kTexts[] = {
    {"Plain", 0, 3, 10, "3"},
    {"OfTotal", 1, 3, 10, "3/10"},
    {"ChineseOfTotal", 2, 3, 10, "第3/10页"},
    {"ChinesePageAndTotal", 3, 3, 10, "第3页，共10页"},
    {"Dashed", 4, 3, 10, "-3-"},
    {"ChineseNumeral", 5, 12, 20, "第十二页"},
    {"ChineseNumeralPastTwenty", 5, 110, 120, "第一百一十页"},
    {"ChineseNumeralsPageAndTotal", 6, 3, 10, "第三页，共十页"},
    {"Roman", 7, 14, 20, "XIV"},
    {"SmallRoman", 8, 4, 10, "iv"},
    {"LastSingleLetter", 9, 26, 30, "Z"},
    {"SmallLettersPastZ", 10, 28, 30, "ab"},
    {"OnePageDocument", 2, 1, 1, "第1/1页"},
    {"UnknownFormat", 11, 7, 9, "7"},
    {"NegativeFormat", -1, 7, 9, "7"},
};

class PageNumberText : public testing::TestWithParam<TextCase> {};

TEST_P(PageNumberText, ReadsAsTheStyleSays) {
    const TextCase& c = GetParam();
    // The format goes by pointer because a null pointer is accepted as well.
    EXPECT_EQ(FormatPageNumber(c.page, c.count, &c.format), c.text);
}

// The generator names each instance after its row, so row names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Styles, PageNumberText, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(PageNumberTextWithoutFormat, IsTheDecimalNumber) {
    EXPECT_EQ(FormatPageNumber(42, 50, nullptr), "42");
}

// Expected x and y are whole numbers, and width and height fall back to the page size most rows
// use.
struct PlaceCase {
    const char* name;
    int position;
    double textWidth;
    int margin;
    int x;
    int y;
    double width = 595;
    double height = 842;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// On a 595 x 842 page unless a row says otherwise.
const PlaceCase kPlaces[] = {
    {"TopCentre", 0, 11, 20, 292, 20},
    {"TopLeft", 1, 44, 20, 20, 20},
    {"TopRight", 2, 44, 20, 531, 20},
    {"BottomCentreCutTowardsZero", 3, 44, 0, 275, 828},
    {"BottomLeft", 4, 44, 20, 20, 808},
    {"BottomRight", 5, 44, 20, 531, 808},
    {"UnknownPosition", 6, 44, 20, 0, 0},
    // Places beyond int end at its nearest end; a size that is no number places at 0.
    {"MarginBelowInt", 5, 44, INT_MIN, INT_MAX, INT_MAX},
    {"MarginAboveInt", 5, 44, INT_MAX, INT_MIN + 552, INT_MIN + 830},
    {"PageTallerThanInt", 3, 44, 0, 275, INT_MAX, 595, 4294967296.0},
    {"PageWiderThanInt", 2, 44, 0, INT_MAX, 0, 8589934592.0},
    {"SizeIsNoNumber", 3, 44, 0, 0, 0, std::nan(""), std::nan("")},
};

class PageNumberPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(PageNumberPlace, StandsWhereThePositionSays) {
    const PlaceCase& c = GetParam();
    // The same margin goes in as both margins. Top centre gives x = (595 - 11) / 2 = 292, and
    // right gives 595 - 44 - 20 = 531. Bottom centre gives 275.5, cut to 275. A margin of INT_MIN
    // would make 595 - 44 - INT_MIN overflow, so the x is held at INT_MAX.
    const PageNumberPoint point = PlacePageNumber(&c.position, c.width, c.height, c.textWidth, c.margin, c.margin);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Positions, PageNumberPlace, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace
