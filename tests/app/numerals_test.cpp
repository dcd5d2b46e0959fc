/*
 * Tests the number-to-text helpers ToChineseNumber and its four-digit part ChineseSection, as well
 * as ToRoman, ToLetters, IntToHex2 and IntToWString. Each table pairs an input with the exact
 * expected text, covering zero, negatives and INT_MAX.
 */
#include "app/text_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

struct ChineseCase {
    const char* name;
    int n;
    const wchar_t* expected;
};

void PrintTo(const ChineseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Digits are grouped in fours under 万 and 亿. A run of zeros inside a number becomes one 零,
// trailing zeros write nothing, and a group below a thousand that follows a higher group gets a
// leading 零; for example 1000100 is 一百万零一百. A leading ten keeps its 一, as in 一十 for 10, and
// negatives give empty text.
const ChineseCase kChineseCases[] = {
    {"Zero", 0, L"零"},
    {"Negative", -5, L""},
    {"One", 1, L"一"},
    {"Ten", 10, L"一十"},
    {"Eleven", 11, L"一十一"},
    {"Twenty", 20, L"二十"},
    {"HundredOne", 101, L"一百零一"},
    {"HundredTen", 110, L"一百一十"},
    {"ThousandFive", 1005, L"一千零五"},
    {"ThousandTen", 1010, L"一千零一十"},
    {"TenThousand", 10000, L"一万"},
    {"TenThousandOne", 10001, L"一万零一"},
    {"TenThousandTen", 10010, L"一万零一十"},
    {"ElevenThousand", 11000, L"一万一千"},
    {"HundredThousand", 100000, L"一十万"},
    {"MillionHundred", 1000100, L"一百万零一百"},
    {"TenMillionThousand", 10001000, L"一千万一千"},
    {"HundredMillion", 100000000, L"一亿"},
    {"HundredMillionOne", 100000001, L"一亿零一"},
    {"HundredMillionThousand", 100001000, L"一亿零一千"},
    {"HundredMillionTenThousand", 100010000, L"一亿零一万"},
    {"IntMax", INT_MAX, L"二十一亿四千七百四十八万三千六百四十七"},
};

class ChineseNumberCases : public ::testing::TestWithParam<ChineseCase> {};

TEST_P(ChineseNumberCases, Writes)
{
    EXPECT_EQ(ToChineseNumber(GetParam().n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ChineseNumberCases, ::testing::ValuesIn(kChineseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChineseSection, ZeroRunsAreOneZeroAndLowZerosAreDropped)
{
    // ChineseSection(0) is empty text, unlike ToChineseNumber(0), so an all-zero group adds
    // nothing.
    EXPECT_EQ(ChineseSection(0), L"");
    EXPECT_EQ(ChineseSection(1001), L"一千零一");
    EXPECT_EQ(ChineseSection(1100), L"一千一百");
    EXPECT_EQ(ChineseSection(9999), L"九千九百九十九");
}

struct LettersCase {
    const char* name;
    int n;
    const wchar_t* roman;
    const wchar_t* letters;
};

void PrintTo(const LettersCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both forms are empty for zero and negatives. Letters count in base 26 with no zero digit: 26 is
// Z, 27 is AA, and 703 = 26*26 + 26 + 1 is AAA. Roman numerals simply repeat M past a thousand.
const LettersCase kLettersCases[] = {
    {"Negative", -3, L"", L""},
    {"Zero", 0, L"", L""},
    {"One", 1, L"I", L"A"},
    {"Four", 4, L"IV", L"D"},
    {"TwentySix", 26, L"XXVI", L"Z"},
    {"TwentySeven", 27, L"XXVII", L"AA"},
    {"FiftyTwo", 52, L"LII", L"AZ"},
    {"FiftyThree", 53, L"LIII", L"BA"},
    {"SevenHundredTwo", 702, L"DCCII", L"ZZ"},
    {"SevenHundredThree", 703, L"DCCIII", L"AAA"},
    {"NineteenNinetyFour", 1994, L"MCMXCIV", L"BXR"},
    {"FourThousand", 4000, L"MMMM", L"EWV"},
};

class RomanAndLetterCases : public ::testing::TestWithParam<LettersCase> {};

TEST_P(RomanAndLetterCases, Writes)
{
    EXPECT_EQ(ToRoman(GetParam().n), GetParam().roman);
    EXPECT_EQ(ToLetters(GetParam().n), GetParam().letters);
}

INSTANTIATE_TEST_SUITE_P(Table, RomanAndLetterCases, ::testing::ValuesIn(kLettersCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToLetters, IntMaxHasSevenLetters)
{
    EXPECT_EQ(ToLetters(INT_MAX), L"FXSHRXW");
}

TEST(IntToHex2, PadsToTwoDigitsAndWritesNegativesAsTheirPattern)
{
    EXPECT_EQ(IntToHex2(0), "00");
    EXPECT_EQ(IntToHex2(10), "0a");
    EXPECT_EQ(IntToHex2(255), "ff");
    // The output has at least two hex digits, not exactly two, so 256 gives 100. A negative is
    // written as its 32-bit two's-complement pattern.
    EXPECT_EQ(IntToHex2(256), "100");
    EXPECT_EQ(IntToHex2(-1), "ffffffff");
    EXPECT_EQ(IntToHex2(INT_MIN), "80000000");
}

TEST(IntToWString, WritesPlainDecimal)
{
    EXPECT_EQ(IntToWString(0), L"0");
    EXPECT_EQ(IntToWString(1234567), L"1234567");
    EXPECT_EQ(IntToWString(-42), L"-42");
    EXPECT_EQ(IntToWString(INT_MIN), L"-2147483648");
}

}  // namespace
