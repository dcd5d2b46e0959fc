// Layout strategies over plain items: sizes, margins, percentages, float, stretch sharing, tiles,
// min and max, alignment.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/layout/layout.h"
#include "kit/layout/linear_layout.h"
#include "kit/layout/vtile_layout.h"
#include "kit_test_util.h"

namespace {

using ui::HorAlign;
using ui::UiMargin;
using ui::UiRect;
using ui::UiSize;
using ui::VerAlign;

// Each field feeds one FakeItem getter. The defaults give a visible stretch-by-stretch item with
// no margin, no minimum, an unbounded maximum and top-left alignment, so a case's designated
// initializer only has to name what differs.
struct ItemSpec {
    const wchar_t* width = L"stretch";
    const wchar_t* height = L"stretch";
    UiSize natural{};  // what "auto" measures
    UiMargin margin{};
    UiSize min{0, 0};
    UiSize max{INT_MAX, INT_MAX};
    HorAlign halign = HorAlign::Left;
    VerAlign valign = VerAlign::Top;
    bool isFloat = false;
    // An empty optional means the float item has no position of its own;
    // float_child_without_pos_sits_top_left expects it at the content's top-left corner.
    std::optional<UiRect> pos{};
    bool visible = true;
};

// A LayoutItem whose getters simply return its ItemSpec. SetPos is the only way a layout reports a
// result, so the item keeps the last rect it was given and how many times it was placed.
class FakeItem : public ui::LayoutItem {
public:
    // The width and height strings are parsed once here. EXPECT_TRUE marks a bad spec string as a
    // failure without stopping the test, and the SizeValue is then left as constructed.
    explicit FakeItem(const ItemSpec& spec) : m_spec(spec) {
        EXPECT_TRUE(ui::SizeValue::Parse(spec.width, m_width));
        EXPECT_TRUE(ui::SizeValue::Parse(spec.height, m_height));
    }
    bool IsLayoutVisible() const override { return m_spec.visible; }
    bool IsFloat() const override { return m_spec.isFloat; }
    ui::SizeValue GetWidthSpec() const override { return m_width; }
    ui::SizeValue GetHeightSpec() const override { return m_height; }
    UiSize GetMinSize() const override { return m_spec.min; }
    UiSize GetMaxSize() const override { return m_spec.max; }
    UiMargin GetMargin() const override { return m_spec.margin; }
    HorAlign GetHorAlign() const override { return m_spec.halign; }
    VerAlign GetVerAlign() const override { return m_spec.valign; }
    std::optional<UiRect> GetFloatPos() const override { return m_spec.pos; }
    // The offered room is ignored, so an "auto" item measures as its natural size no matter how
    // much space the layout has.
    UiSize EstimateSize(UiSize) override { return m_spec.natural; }
    void SetPos(const UiRect& rect) override { placed = rect; ++placements; }

    // Starts equal to kNotPlaced, so an item the layout never passes to SetPos (for example a
    // hidden one) compares equal to kNotPlaced.
    UiRect placed{-1, -1, -1, -1};
    int placements = 0;

private:
    ItemSpec m_spec;
    ui::SizeValue m_width;
    ui::SizeValue m_height;
};

enum class Kind { Stack, Row, Column, Tile };

// One row of the layout table. The layout is built from kind, gets layoutAttributes through
// SetAttribute, then arranges items inside rect; expected[i] is the rect item i must end up with.
struct Case {
    const char* name;
    Kind kind;
    UiRect rect;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> layoutAttributes;
    std::vector<ItemSpec> items;
    std::vector<UiRect> expected;  // {-1,-1,-1,-1}: not placed
};

const UiRect kNotPlaced{-1, -1, -1, -1};

// Worked examples: in a 301-wide row, a 100 item leaves 201 for two stretch items, so the first
// gets the odd pixel (101, then 100). Minimum widths win over room: with 100 wide, 80 fixed plus a
// 40 minimum overflow to 120, and the last stretch item gets zero width. Percent is of the whole
// content, not of the rest: 100% of 300 starts at 150 and ends at 450. In tiles, 350 wide with
// 100-wide cells and 10 gaps fits three columns (320); a fourth would need 430.
const Case kCases[] = {
    {"row_fixed_widths_fill_height", Kind::Row, {0, 0, 300, 50}, {},
     {{.width = L"100"}, {.width = L"50"}},
     {{0, 0, 100, 50}, {100, 0, 150, 50}}},
    {"row_stretch_shares_the_rest_odd_pixels_first", Kind::Row, {0, 0, 301, 20}, {},
     {{.width = L"100"}, {}, {}},
     {{0, 0, 100, 20}, {100, 0, 201, 20}, {201, 0, 301, 20}}},
    {"row_margins_and_child_margin", Kind::Row, {0, 0, 200, 40}, {{L"child_margin", L"10"}},
     {{.width = L"50", .margin = {5, 2, 5, 3}}, {}},
     {{5, 2, 55, 37}, {70, 0, 200, 40}}},
    {"row_padding_shrinks_the_room", Kind::Row, {10, 10, 110, 60}, {{L"padding", L"5,6,7,8"}},
     {{}},
     {{15, 16, 103, 52}}},
    {"row_percent_of_content_width", Kind::Row, {0, 0, 200, 10}, {{L"padding", L"0,0,0,0"}},
     {{.width = L"50%"}, {.width = L"25%"}, {}},
     {{0, 0, 100, 10}, {100, 0, 150, 10}, {150, 0, 200, 10}}},
    {"row_auto_takes_the_natural_size", Kind::Row, {0, 0, 300, 40}, {},
     {{.width = L"auto", .height = L"auto", .natural = {70, 16}, .valign = VerAlign::Center}, {}},
     {{0, 12, 70, 28}, {70, 0, 300, 40}}},
    {"row_valign_bottom_and_fixed_height", Kind::Row, {0, 0, 100, 40}, {},
     {{.width = L"20", .height = L"10", .valign = VerAlign::Bottom}},
     {{0, 30, 20, 40}}},
    {"row_stretch_with_max_gives_rest_to_others", Kind::Row, {0, 0, 300, 10}, {},
     {{.max = {50, INT_MAX}}, {}},
     {{0, 0, 50, 10}, {50, 0, 300, 10}}},
    {"row_stretch_with_min_holds_when_room_is_short", Kind::Row, {0, 0, 100, 10}, {},
     {{.width = L"80"}, {.min = {40, 0}}, {}},
     {{0, 0, 80, 10}, {80, 0, 120, 10}, {120, 0, 120, 10}}},
    {"row_fixed_clamped_by_max", Kind::Row, {0, 0, 100, 10}, {},
     {{.width = L"90", .max = {60, INT_MAX}}},
     {{0, 0, 60, 10}}},
    {"row_hidden_item_takes_no_room", Kind::Row, {0, 0, 100, 10}, {{L"child_margin", L"4"}},
     {{.width = L"30"}, {.width = L"30", .visible = false}, {}},
     {{0, 0, 30, 10}, kNotPlaced, {34, 0, 100, 10}}},
    {"row_group_centred_when_nothing_stretches", Kind::Row, {0, 0, 100, 10}, {{L"child_halign", L"center"}},
     {{.width = L"20"}, {.width = L"20"}},
     {{30, 0, 50, 10}, {50, 0, 70, 10}}},
    {"row_group_at_the_right_end", Kind::Row, {0, 0, 100, 10}, {{L"child_halign", L"right"}},
     {{.width = L"20"}},
     {{80, 0, 100, 10}}},
    {"column_mirrors_row", Kind::Column, {0, 0, 80, 200}, {{L"child_margin", L"5"}},
     {{.height = L"40"}, {}, {.width = L"30", .height = L"auto", .natural = {10, 20}, .halign = HorAlign::Right}},
     {{0, 0, 80, 40}, {0, 45, 80, 175}, {50, 180, 80, 200}}},
    {"column_percent_height", Kind::Column, {0, 0, 10, 300}, {},
     {{.height = L"50%"}, {.height = L"100%"}},
     {{0, 0, 10, 150}, {0, 150, 10, 450}}},
    {"float_child_at_its_pos_others_unmoved", Kind::Row, {100, 100, 300, 200}, {},
     {{.width = L"50"}, {.isFloat = true, .pos = UiRect{10, 20, 60, 45}}, {}},
     {{100, 100, 150, 200}, {110, 120, 160, 145}, {150, 100, 300, 200}}},
    {"float_child_without_pos_sits_top_left", Kind::Column, {10, 10, 110, 110}, {},
     {{.width = L"30", .height = L"20", .isFloat = true}},
     {{10, 10, 40, 30}}},
    {"float_child_centred_by_its_alignment", Kind::Stack, {0, 0, 100, 100}, {},
     {{.width = L"20", .height = L"10", .halign = HorAlign::Center, .valign = VerAlign::Center, .isFloat = true}},
     {{40, 45, 60, 55}}},
    {"stack_overlaps_children_with_alignment", Kind::Stack, {0, 0, 100, 50}, {{L"padding", L"10"}},
     {{}, {.width = L"20", .height = L"auto", .natural = {0, 8}, .halign = HorAlign::Right, .valign = VerAlign::Bottom}},
     {{10, 10, 90, 40}, {70, 32, 90, 40}}},
    {"tile_rows_from_width", Kind::Tile, {0, 0, 350, 500},
     {{L"item_size", L"100,50"}, {L"child_margin_x", L"10"}, {L"child_margin_y", L"5"}},
     {{}, {}, {}, {}},
     {{0, 0, 100, 50}, {110, 0, 210, 50}, {220, 0, 320, 50}, {0, 55, 100, 105}}},
    {"tile_fixed_columns_and_centred_grid", Kind::Tile, {0, 0, 400, 500},
     {{L"item_size", L"100,40"}, {L"columns", L"2"}, {L"child_halign", L"center"}},
     {{}, {}, {}},
     {{100, 0, 200, 40}, {200, 0, 300, 40}, {100, 40, 200, 80}}},
    {"tile_narrower_than_a_cell_keeps_one_column", Kind::Tile, {0, 0, 50, 500},
     {{L"item_size", L"100,40"}},
     {{}, {}},
     {{0, 0, 100, 40}, {0, 40, 100, 80}}},
    {"tile_item_keeps_its_fixed_size_inside_the_cell", Kind::Tile, {0, 0, 300, 300},
     {{L"item_size", L"100,100"}},
     {{.width = L"60", .height = L"40", .halign = HorAlign::Center, .valign = VerAlign::Center}},
     {{20, 30, 80, 70}}},
};

// Stack cases use the plain Layout, which puts every child over the same area. The trailing return
// only covers a Kind value outside the four enumerators.
std::unique_ptr<ui::Layout> MakeLayout(Kind kind) {
    switch (kind) {
        case Kind::Stack: return std::make_unique<ui::Layout>();
        case Kind::Row: return std::make_unique<ui::HLayout>();
        case Kind::Column: return std::make_unique<ui::VLayout>();
        case Kind::Tile: return std::make_unique<ui::VTileLayout>();
    }
    return nullptr;
}

class LayoutTable : public ::testing::TestWithParam<Case> {};

// Builds a layout of the case's kind and applies its attributes. It then makes the fake items,
// arranges them in the case's rect and compares each item's final rect with the table.
TEST_P(LayoutTable, PlacesEveryItem) {
    const Case& c = GetParam();
    std::unique_ptr<ui::Layout> layout = MakeLayout(c.kind);
    // ASSERT stops at the first refused attribute and names it, so a typo in the table fails here
    // instead of producing wrong rects.
    for (const auto& [name, value] : c.layoutAttributes) ASSERT_TRUE(layout->SetAttribute(name, value)) << name;
    // items owns the fakes for the whole test, while views hands the layout raw pointers in the
    // same order, so expected[i] lines up with items[i].
    std::vector<std::unique_ptr<FakeItem>> items;
    std::vector<ui::LayoutItem*> views;
    for (const ItemSpec& spec : c.items) {
        items.push_back(std::make_unique<FakeItem>(spec));
        views.push_back(items.back().get());
    }
    layout->ArrangeChildren(views, c.rect);
    // Checked before indexing so that a table row with too few expected rects fails cleanly
    // instead of reading past the vector.
    ASSERT_EQ(items.size(), c.expected.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->placed, c.expected[i]) << "item " << i;
}

// Test names come from Case::name, so table names must stay unique and use only letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Width: left padding 2 + 40 + child margin 6 + b's margins 1 + 30 + 1 + right padding 4 = 84.
// Height: top 3 + the tallest child 25 + bottom 5 = 33. The hidden 500-wide item adds nothing, and
// the child margin is counted once, between the two visible items.
TEST(LayoutEstimate, RowAddsWidthsAndTakesTheTallest) {
    ui::HLayout layout;
    ASSERT_TRUE(layout.SetAttribute(L"padding", L"2,3,4,5"));
    ASSERT_TRUE(layout.SetAttribute(L"child_margin", L"6"));
    FakeItem a({.width = L"40", .height = L"20"});
    FakeItem b({.width = L"auto", .height = L"auto", .natural = {30, 25}, .margin = {1, 0, 1, 0}});
    FakeItem hidden({.width = L"500", .visible = false});
    const UiSize size = layout.EstimateSize({&a, &b, &hidden}, {1000, 1000});
    EXPECT_EQ(size, (UiSize{2 + 40 + 6 + 1 + 30 + 1 + 4, 3 + 25 + 5}));
}

// Five 100x50 cells with no gaps in 250 of width: two columns fit (200), so the cells take three
// rows (150). The offered height of zero does not limit the estimate.
TEST(LayoutEstimate, TileCountsRowsForTheWidth) {
    ui::VTileLayout layout;
    ASSERT_TRUE(layout.SetAttribute(L"item_size", L"100,50"));
    std::vector<std::unique_ptr<FakeItem>> items;
    std::vector<ui::LayoutItem*> views;
    for (int i = 0; i < 5; ++i) {
        items.push_back(std::make_unique<FakeItem>(ItemSpec{}));
        views.push_back(items.back().get());
    }
    EXPECT_EQ(layout.EstimateSize(views, {250, 0}), (UiSize{200, 150}));
}

// In order: three numbers where padding needs four, a negative margin, an unknown alignment word,
// a non-numeric column count and an unknown attribute name. Only the return value is checked.
TEST(LayoutAttributes, BadValuesAreRefused) {
    ui::VTileLayout layout;
    EXPECT_FALSE(layout.SetAttribute(L"padding", L"1,2,3"));
    EXPECT_FALSE(layout.SetAttribute(L"child_margin", L"-3"));
    EXPECT_FALSE(layout.SetAttribute(L"child_halign", L"middle"));
    EXPECT_FALSE(layout.SetAttribute(L"columns", L"x"));
    EXPECT_FALSE(layout.SetAttribute(L"no_such_thing", L"1"));
}

struct SizeCase {
    const char* name;
    const wchar_t* text;
    bool ok;
    ui::SizeValue expected;
};

// Surrounding blanks are trimmed, keywords match in any case and fractional percentages are kept.
// Empty text, a bare percent sign, words and negative numbers are refused.
const SizeCase kSizeCases[] = {
    {"pixels", L"120", true, ui::SizeValue::Fixed(120)},
    {"blanks_around", L"  36 ", true, ui::SizeValue::Fixed(36)},
    {"auto", L"auto", true, ui::SizeValue::Auto()},
    {"stretch_any_case", L"Stretch", true, ui::SizeValue::Stretch()},
    {"percent", L"50%", true, ui::SizeValue::Percent(50)},
    {"fraction_percent", L"33.5%", true, ui::SizeValue::Percent(33.5)},
    {"negative_refused", L"-1", false, {}},
    {"word_refused", L"wide", false, {}},
    {"empty_refused", L"", false, {}},
    {"bare_percent_refused", L"%", false, {}},
};

class SizeValueTable : public ::testing::TestWithParam<SizeCase> {};

// The output starts as Fixed(7) so that the test can tell whether Parse changed it: an accepted
// text must replace it, and a refused one must leave it untouched.
TEST_P(SizeValueTable, Parses) {
    const SizeCase& c = GetParam();
    ui::SizeValue value = ui::SizeValue::Fixed(7);
    EXPECT_EQ(ui::SizeValue::Parse(c.text, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.expected : ui::SizeValue::Fixed(7));
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeValueTable, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
