/*
 * Checks the fixed tables the program reads: the card table, its lookup by number, the paper sizes
 * and the settings file name. The loops gather ids, keys, titles and paper names into sets, so a
 * set smaller than its table shows that two entries share a value.
 */
#include "app/static_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(StaticTables, FifteenCardsWithUniqueIdsKeysAndTitles)
{
    std::set<int> ids;
    std::set<std::wstring> keys, titles;
    for (const CardInfo& card : kCardInfos) {
        ids.insert(card.id);
        keys.insert(card.key);
        titles.insert(card.title);
        EXPECT_FALSE(card.description.empty()) << card.id;
        // rfind starting at position 0 can only match at the very start, so it returns 0 when the
        // icon begins with the prefix and npos otherwise.
        EXPECT_EQ(card.icon.rfind(L"file='pelzorvin/pdf/", 0), 0u) << card.id;
    }
    EXPECT_EQ(kCardInfos.size(), 15u);
    EXPECT_EQ(ids.size(), 15u);
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_EQ(titles.size(), 15u);
    EXPECT_EQ(kCardInfos.front().key, L"organizer");
}

TEST(StaticTables, CardLookupByNumber)
{
    // Fifteen cards with ids from 1 to 16 and 6 left out means the lookup goes by each card's
    // stored id, not by its position in the table.
    EXPECT_EQ(FindCardInfo(6), nullptr);
    EXPECT_EQ(FindCardInfo(0), nullptr);
    EXPECT_EQ(FindCardInfo(17), nullptr);
    EXPECT_EQ(FindCardInfo(-1), nullptr);
    for (int id = 1; id <= 16; ++id) {
        if (id != 6) {
            EXPECT_NE(FindCardInfo(id), nullptr) << id;
        }
    }
    ASSERT_NE(FindCardInfo(2), nullptr);
    EXPECT_EQ(FindCardInfo(2)->title, L"拆分");
    EXPECT_EQ(FindCardInfo(2)->key, L"split");
}

TEST(StaticTables, TwentyPaperSizesWithA4)
{
    EXPECT_EQ(kPaperSizes.size(), 20u);
    std::set<std::string> names;
    bool hasA4 = false;
    for (const PaperSize& paper : kPaperSizes) {
        names.insert(paper.name);
        EXPECT_GT(paper.widthMm, 0) << paper.name;
        EXPECT_GT(paper.heightMm, 0) << paper.name;
        if (paper.name == "A4") {
            hasA4 = true;
            EXPECT_EQ(paper.widthMm, 210);
            EXPECT_EQ(paper.heightMm, 297);
        }
    }
    EXPECT_TRUE(hasA4);
    EXPECT_EQ(names.size(), 20u);
}

TEST(StaticTables, ConfigFileNameStartsWithSeparator)
{
    // The leading slash is part of the value, so appending it to a folder path gives a file
    // directly inside that folder.
    EXPECT_EQ(kConfigFileName, L"/conf.dat");
}

}  // namespace
