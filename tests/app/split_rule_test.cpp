#include "app/split_rule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Pages first..last as one group.
std::vector<int> Pages(int first, int last)
{
    std::vector<int> pages;
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

struct SplitRuleCase {
    const char* name;
    int pageCount;
    std::wstring rule;
    SplitGroups expected;
};

void PrintTo(const SplitRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

const SplitRuleCase kSplitRuleCases[] = {
    {"WorkedExample", 10, L"1,3,6-8", {{1}, {2, 3}, {4, 5, 6}, {7}, {8}, {9, 10}}},
    {"EmptyRuleIsOneDocument", 10, L"", {Pages(1, 10)}},
    {"OneNumber", 10, L"3", {{1, 2, 3}, Pages(4, 10)}},
    {"NumberBeyondPages", 10, L"12", {Pages(1, 10)}},
    {"DescendingNumberStops", 10, L"3,2,5", {{1, 2, 3}, Pages(4, 10)}},
    {"PartsAfterStopAreNotRead", 10, L"3,2,a", {{1, 2, 3}, Pages(4, 10)}},
    {"EmptyGroupBeforeRangeStops", 10, L"3,2-5", {{1, 2, 3}, Pages(4, 10)}},
    {"BackwardRangeActsAsNumber", 10, L"8-6", {Pages(1, 8), {9, 10}}},
    {"RangeEndsAtLastPage", 7, L"6-8", {Pages(1, 6), {7}}},
    {"RangeBeyondPagesThenStop", 7, L"2,6-9,3", {{1, 2}, {3, 4, 5, 6}, {7}}},
    {"OpenRangeStops", 10, L"1,5-", {{1}, Pages(2, 10)}},
    {"BlanksAroundNumbers", 10, L" 2 , 4 ", {{1, 2}, {3, 4}, Pages(5, 10)}},
    {"TrailingCommaAddsNoPart", 10, L"1,", {{1}, Pages(2, 10)}},
    {"ZeroStops", 10, L"0", {Pages(1, 10)}},
    {"SecondDashIgnored", 10, L"3-5-7", {{1, 2, 3}, {4}, {5}, Pages(6, 10)}},
    {"TrailingJunkIgnored", 10, L"2x,4-5y", {{1, 2}, {3, 4}, {5}, Pages(6, 10)}},
    {"PlusSignAndTab", 10, L"+3,\t5", {{1, 2, 3}, {4, 5}, Pages(6, 10)}},
    {"NegativeRangeEnd", 10, L"3--5", {{1, 2, 3}, Pages(4, 10)}},
    {"LastPageExactly", 10, L"10", {Pages(1, 10)}},
    {"NumberAfterLastPageStops", 10, L"10,11", {Pages(1, 10)}},
    // Invalid rules: nothing at all, whatever earlier parts produced.
    {"EmptyPartInvalid", 10, L"1,,3", {}},
    {"LeadingCommaInvalid", 10, L",1", {}},
    {"LetterInvalid", 10, L"a", {}},
    {"LeadingDashInvalid", 10, L"-3", {}},
    {"LaterLetterInvalid", 10, L"1,b", {}},
    {"LetterAfterLastPageInvalid", 10, L"10,a", {}},
    {"UnreadableRangeEndInvalid", 10, L"1-x", {}},
    {"NumberAboveIntInvalid", 10, L"2147483648", {}},
    {"RangeEndAboveIntInvalid", 10, L"3-99999999999", {}},
    // 2^64 + 3 and 2^64 + 5: past 64 bits a number that wrapped around would read as 3 or 5.
    {"TwentyDigitNumberInvalid", 10, L"18446744073709551619", {}},
    {"TwentyDigitRangeEndInvalid", 10, L"2-18446744073709551621", {}},
    {"NoPages", 0, L"1,3", {}},
    {"NegativePageCount", -4, L"", {}},
    // Huge numbers neither overflow nor walk past the last page.
    {"IntMaxNumber", 10, L"2147483647", {Pages(1, 10)}},
    {"RangeToIntMax", 10, L"1-2147483647", {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}},
    {"RangeFromIntMax", 10, L"2147483647-2147483647", {Pages(1, 10)}},
    // A rule typed with a Chinese input method.
    {"FullWidthSeparators", 10, L"1\uFF0C3\uFF0C6\uFF0D8", {{1}, {2, 3}, {4, 5, 6}, {7}, {8}, {9, 10}}},
};

class SplitRuleCases : public ::testing::TestWithParam<SplitRuleCase> {};

TEST_P(SplitRuleCases, GivesGroups)
{
    EXPECT_EQ(ParseSplitRule(GetParam().pageCount, GetParam().rule), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitRuleCases, ::testing::ValuesIn(kSplitRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the rule, a valid result covers every page once, in order, with no empty group.
TEST(SplitRule, ValidResultsCoverEveryPageOnce)
{
    const wchar_t* rules[] = {L"1,3,6-8", L"2-4,9", L"5-5,6", L"1-3,2", L"20-25", L"7,8,9,10,11"};
    for (const wchar_t* rule : rules) {
        const SplitGroups groups = ParseSplitRule(10, rule);
        int next = 1;
        for (const std::vector<int>& group : groups) {
            ASSERT_FALSE(group.empty()) << rule;
            for (int page : group)
                EXPECT_EQ(page, next++) << rule;
        }
        EXPECT_EQ(next, 11) << rule;
    }
}

}  // namespace
