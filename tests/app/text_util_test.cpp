/*
 * Table-driven tests for the text helpers: the Unix time string, splitting, trimming, and
 * conversion between wide text and UTF-8. Each row carries a name that its PrintTo and the suite's
 * name generator print, so a failure names its case. The narrow-to-wide and wide-to-narrow tables
 * are each checked against both the Utf8 and the Ansi function, so each pair must give the same
 * bytes or characters. Invalid input must come out as U+FFFD, and the round-trip tests then run
 * every valid code point and a long mixed text through both directions.
 */
#include "app/text_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(UnixTimeString, TenDigitsMatchingTheClock)
{
    // The same clock as the function: time() reads a coarse clock that can lag a second
    // boundary by a few milliseconds.
    const auto seconds = [] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    };
    // before and after bracket the call in whole seconds from the same clock, so the returned
    // value must lie between them; if a second boundary passes during the call, after is one
    // larger and the check still holds.
    const long long before = seconds();
    const std::string text = UnixTimeString();
    const long long after = seconds();
    // Ten digits cover every count of seconds from 1,000,000,000 to 9,999,999,999.
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
    const long long value = std::stoll(text);
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
}

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiter;
    Pieces pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty pieces are kept: n delimiters give n + 1 pieces, so "a,,b," with three commas gives four
// pieces, two of them empty, and empty text gives one empty piece rather than none. A long
// delimiter matches only as a whole, so "<><>" leaves one empty piece between its two halves.
const SplitCase kSplitCases[] = {
    {"EmptyText", "", "\n", {""}},
    {"TrailingDelimiter", "a\n", "\n", {"a", ""}},
    {"EmptyPiecesCount", "a,,b,", ",", {"a", "", "b", ""}},
    {"NoDelimiter", "abc", ",", {"abc"}},
    {"LeadingDelimiter", ",a", ",", {"", "a"}},
    {"LongDelimiter", "a<>b<><>c", "<>", {"a", "b", "", "c"}},
    {"OnlyDelimiter", "\n", "\n", {"", ""}},
};

class SplitStringCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringCases, GivesPieces)
{
    EXPECT_EQ(SplitString(GetParam().text, GetParam().delimiter), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitStringCases, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TrimCase {
    const char* name;
    std::wstring text;
    std::wstring set;
    std::wstring expected;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.name;
}

// The second argument is a set of characters stripped from both ends, not a substring: any mix of
// them is removed, inner ones stay, and an empty set leaves the text as it was.
const TrimCase kTrimCases[] = {
    {"BlanksAroundExtension", L"  png ", L" ", L"png"},
    {"OnlyBlanks", L"   ", L" ", L""},
    {"Empty", L"", L" ", L""},
    {"NothingToTrim", L"pdf", L" ", L"pdf"},
    {"InnerBlanksStay", L" a b ", L" ", L"a b"},
    {"SeveralCharacters", L"\t\n x \r", L" \t\r\n", L"x"},
    {"EmptySetKeepsText", L" x ", L"", L" x "},
};

class TrimStringCases : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimStringCases, Trims)
{
    EXPECT_EQ(TrimString(GetParam().text, GetParam().set), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TrimStringCases, ::testing::ValuesIn(kTrimCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ToUtf8Case {
    const char* name;
    std::wstring wide;
    std::string utf8;
};

void PrintTo(const ToUtf8Case& c, std::ostream* os)
{
    *os << c.name;
}

// Expected bytes are written as escapes. A code point above 0xFFFF fits in one element here, so
// wchar_t holds 32 bits on this platform. Conversion stops at the first NUL even though the
// string's length counts past it. A high surrogate followed by a low one is joined into the same
// bytes as OutsideBmp, while a lone surrogate, a value above 0x10FFFF or a negative value each
// become the encoding of U+FFFD.
const ToUtf8Case kToUtf8Cases[] = {
    {"Empty", L"", ""},
    {"Ascii", L"abc", "abc"},
    {"ChinesePage", L"页", "\xE9\xA1\xB5"},
    {"TwoByteForm", L"\u00e9", "\xC3\xA9"},
    {"OutsideBmp", std::wstring(1, static_cast<wchar_t>(0x1F600)), "\xF0\x9F\x98\x80"},
    {"HighestCodePoint", std::wstring(1, static_cast<wchar_t>(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
    {"StopsAtNul", std::wstring(L"ab\0cd", 5), "ab"},
    {"Utf16PairJoined", std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
     "\xF0\x9F\x98\x80"},
    {"LoneHighSurrogateReplaced", std::wstring{L'a', static_cast<wchar_t>(0xD83D), L'b'}, "a\xEF\xBF\xBD" "b"},
    {"LoneLowSurrogateReplaced", std::wstring{static_cast<wchar_t>(0xDE00)}, "\xEF\xBF\xBD"},
    {"BeyondUnicodeReplaced", std::wstring{static_cast<wchar_t>(0x110000)}, "\xEF\xBF\xBD"},
    {"NegativeReplaced", std::wstring{static_cast<wchar_t>(-1)}, "\xEF\xBF\xBD"},
};

class WideToUtf8Cases : public ::testing::TestWithParam<ToUtf8Case> {};

TEST_P(WideToUtf8Cases, Encodes)
{
    EXPECT_EQ(WideToUtf8(GetParam().wide), GetParam().utf8);
    // WideToAnsi is held to the same expected bytes, so on this platform it must encode exactly as
    // UTF-8 does.
    EXPECT_EQ(WideToAnsi(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Table, WideToUtf8Cases, ::testing::ValuesIn(kToUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// U+FFFD, the character that stands in for input that cannot be decoded.
constexpr wchar_t kFffd = 0xFFFD;

struct ToWideCase {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

void PrintTo(const ToWideCase& c, std::ostream* os)
{
    *os << c.name;
}

// A lead byte cut short by the text's end or by a byte that cannot continue it becomes one
// replacement for the whole partial sequence, and decoding resumes at the next byte. Overlong
// forms, encoded surrogates and values beyond U+10FFFF are instead replaced byte by byte, giving
// two, three and four replacements.
const ToWideCase kToWideCases[] = {
    {"Empty", "", L""},
    {"ChinesePage", "\xE9\xA1\xB5", L"页"},
    {"OutsideBmp", "\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
    {"StopsAtNul", std::string("ab\0cd", 5), L"ab"},
    {"InvalidByte", "a\xFF" "b", std::wstring{L'a', kFffd, L'b'}},
    {"StrayContinuation", "\x80", std::wstring{kFffd}},
    {"TruncatedSequenceIsOneReplacement", "\xE9\xA1" "A", std::wstring{kFffd, L'A'}},
    {"TruncatedAtEnd", "\xE9\xA1", std::wstring{kFffd}},
    {"OverlongSlash", "\xC0\xAF", std::wstring{kFffd, kFffd}},
    {"OverlongThreeBytes", "\xE0\x80\xAF", std::wstring{kFffd, kFffd, kFffd}},
    {"EncodedSurrogate", "\xED\xA0\x80", std::wstring{kFffd, kFffd, kFffd}},
    {"BeyondUnicode", "\xF4\x90\x80\x80", std::wstring{kFffd, kFffd, kFffd, kFffd}},
};

class Utf8ToWideCases : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(Utf8ToWideCases, Decodes)
{
    EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(AnsiToWide(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8ToWideCases, ::testing::ValuesIn(kToWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8RoundTrip, EveryCodePointOutsideSurrogatesComesBack)
{
    std::wstring all;
    // Starting at 1 leaves out NUL, which would end the conversion. The surrogate range is skipped
    // because lone surrogates come back as U+FFFD and so would not round-trip.
    for (wchar_t c = 1; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            all += c;
    }
    const std::string utf8 = WideToUtf8(all);
    // The text holds U+FFFD once as a code point of its own, so its bytes must appear exactly
    // once; a match at two positions would mean some other code point was replaced.
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), utf8.rfind("\xEF\xBF\xBD"));  // only U+FFFD itself
    EXPECT_EQ(Utf8ToWide(utf8), all);
}

TEST(Utf8RoundTrip, LongMixedTextComesBack)
{
    std::wstring text;
    // Twenty thousand rounds, each adding ASCII, two BMP characters and one supplementary code
    // point from 0x20000 upward, make a long text where one-, three- and four-byte forms
    // alternate.
    for (int i = 0; i < 20000; ++i)
        text += std::wstring(L"拆分PDF a") + static_cast<wchar_t>(0x20000 + i);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

}  // namespace
