/*
 * Tests for turning a split rule and a page count into document groups, and for counting and
 * describing those groups. Documents expands each result into one list of pages per document
 * through ForEachDocument. Those lists are compared against a table of rules, including invalid
 * ones, which yield no documents at all. Further checks show that billions of pages stay a few
 * stored runs, and that the description lists at most twenty pages per document and two hundred
 * documents.
 */
#include "app/split_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "app/text_util.h"

namespace {

// Pages first..last as one group.
std::vector<int> Pages(int first, int last)
{
    std::vector<int> pages;
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

// The documents as lists of pages.
std::vector<std::vector<int>> Documents(const SplitGroups& groups)
{
    std::vector<std::vector<int>> documents;
    // Expands each document ForEachDocument reports, from first to last, into its pages; the first
    // callback argument is not used.
    ForEachDocument(groups, [&](int64_t, int first, int last) {
        documents.push_back(Pages(first, last));
        return true;
    });
    return documents;
}

struct SplitRuleCase {
    const char* name;
    int pageCount;
    std::wstring rule;
    std::vector<std::vector<int>> expected;
};

void PrintTo(const SplitRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Worked example: 1 closes {1} and 3 closes {2, 3}. The range 6-8 closes {4, 5, 6} at 6, then
// gives 7 and 8 a document each. The pages after the last part, 9 and 10, form one more document.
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
    // Reading stops at a number not past the previous end, at a number past the last page, or at
    // an open range; the pages left then form one last document. Invalid parts and page counts of
    // zero or below give no documents.
    EXPECT_EQ(Documents(ParseSplitRule(GetParam().pageCount, GetParam().rule)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitRuleCases, ::testing::ValuesIn(kSplitRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the rule, a valid result covers every page once, in order, with no empty group.
TEST(SplitRule, ValidResultsCoverEveryPageOnce)
{
    // Includes an overlapping range, a range wholly past the pages and numbers past the last page.
    const wchar_t* rules[] = {L"1,3,6-8", L"2-4,9", L"5-5,6", L"1-3,2", L"20-25", L"7,8,9,10,11"};
    for (const wchar_t* rule : rules) {
        const SplitGroups groups = ParseSplitRule(10, rule);
        // Holds the page that must come next; it ends at 11 only if pages 1 to 10 each appeared
        // once, in order.
        int next = 1;
        for (const std::vector<int>& group : Documents(groups)) {
            ASSERT_FALSE(group.empty()) << rule;
            for (int page : group)
                EXPECT_EQ(page, next++) << rule;
        }
        EXPECT_EQ(next, 11) << rule;
        // The count must agree with the documents actually enumerated.
        EXPECT_EQ(CountDocuments(groups), static_cast<int64_t>(Documents(groups).size())) << rule;
    }
}

// A page count of two billion (a page tree that lies, or a real giant) costs no more than ten.
TEST(SplitRule, BillionsOfPagesStayAFewRuns)
{
    constexpr int kPages = 2000000000;
    const SplitGroups ranges = ParseSplitRule(kPages, L"1-2000000000");
    // The third value marks a run whose pages are each their own document, so 1-2000000000 is
    // stored as {1} plus one marked run rather than two billion entries.
    EXPECT_EQ(ranges, (SplitGroups{{1, 1, false}, {2, kPages, true}}));
    EXPECT_EQ(CountDocuments(ranges), kPages);

    const SplitGroups example = ParseSplitRule(kPages, L"1,3,6-8");
    EXPECT_EQ(example, (SplitGroups{{1, 1, false}, {2, 3, false}, {4, 6, false}, {7, 8, true},
                                    {9, kPages, false}}));
    EXPECT_EQ(CountDocuments(example), 6);

    // The range is cut at the last page: {1 to 1999999999} and then page 2000000000 alone, two
    // documents.
    EXPECT_EQ(CountDocuments(ParseSplitRule(kPages, L"1999999999-2147483647")), 2);
    EXPECT_EQ(CountDocuments(ParseSplitRule(kPages, L"2147483647-2147483647")), 1);
    EXPECT_EQ(CountDocuments(ParseSplitRule(kPages, L"")), 1);
}

TEST(SplitDescription, OneLinePerDocument)
{
    EXPECT_EQ(DescribeSplitGroups(ParseSplitRule(10, L"1,3,6-8")),
              L"文档 #1：第 1 页\n"
              L"文档 #2：第 2 页 和 第 3 页\n"
              L"文档 #3：第 4 页 和 第 5 页 和 第 6 页\n"
              L"文档 #4：第 7 页\n"
              L"文档 #5：第 8 页\n"
              L"文档 #6：第 9 页 和 第 10 页\n");
    EXPECT_EQ(DescribeSplitGroups({}), L"");
    EXPECT_EQ(DescribeSplitGroups({{12, 13, false}}), L"文档 #1：第 12 页 和 第 13 页\n");
    // A marked run gets one line per page.
    EXPECT_EQ(DescribeSplitGroups({{12, 13, true}}), L"文档 #1：第 12 页\n文档 #2：第 13 页\n");
}

TEST(SplitDescription, TwentyPagesAreListedMoreAreARange)
{
    // Exactly twenty pages are still listed one by one.
    const std::wstring twenty = DescribeSplitGroups({{1, 20, false}});
    EXPECT_EQ(twenty.rfind(L"文档 #1：第 1 页 和 第 2 页 和 ", 0), 0u) << WideToUtf8(twenty);
    EXPECT_NE(twenty.find(L" 和 第 20 页\n"), std::wstring::npos);
    // Twenty-one pages, 4 to 24, are written as a range with their count.
    EXPECT_EQ(DescribeSplitGroups({{4, 24, false}}), L"文档 #1：第 4 页 至 第 24 页（共 21 页）\n");
    EXPECT_EQ(DescribeSplitGroups(ParseSplitRule(2000000000, L"3")),
              L"文档 #1：第 1 页 和 第 2 页 和 第 3 页\n"
              L"文档 #2：第 4 页 至 第 2000000000 页（共 1999999997 页）\n");
}

TEST(SplitDescription, DocumentsAfterTheFirstTwoHundredAreCounted)
{
    // Only the first 200 documents get a line. One more line gives how many were left out,
    // 2000000000 - 200 = 1999999800, and the total, which makes 201 line breaks.
    const std::wstring text = DescribeSplitGroups(ParseSplitRule(2000000000, L"1-2000000000"));
    EXPECT_NE(text.find(L"文档 #200：第 200 页\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"文档 #201"), std::wstring::npos);
    const std::wstring tail = L"……其余 1999999800 个文档未列出，共 2000000000 个文档\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 201);

    // Exactly two hundred documents: every one gets its line and none is left out.
    const std::wstring all = DescribeSplitGroups(ParseSplitRule(200, L"1-200"));
    EXPECT_EQ(std::count(all.begin(), all.end(), L'\n'), 200);
    EXPECT_EQ(all.find(L"未列出"), std::wstring::npos);
}

}  // namespace
