// Events of controls: programmatic changes fire what user input fires, and the window's input
// entry points route presses, releases, moves, keys and closing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kit/control/button.h"
#include "kit/control/combo.h"
#include "kit/control/hbox.h"
#include "kit/control/link.h"
#include "kit/control/list_box.h"
#include "kit/control/progress.h"
#include "kit/control/rich_edit.h"
#include "kit/control/vbox.h"
#include "kit/window/window.h"
#include "kit_test_util.h"

namespace {

using ui::UiPoint;
using ui::UiRect;

// A window host that only records what the window asks of it: counts of repaint and layout
// requests, the last cursor, close values in order, names of attached controls, the last focused
// control, and the combos whose drop list was requested.
class RecordingHost : public ui::WindowHost {
public:
    void Invalidate(const UiRect&) override { ++invalidations; }
    void RequestLayout() override { ++layoutRequests; }
    void SetCursor(ui::CursorType type) override { cursor = type; }
    void RequestClose(unsigned value) override { closeRequests.push_back(value); }
    // The name is read when the control is attached, so a name set after attaching would not be
    // recorded; every control here is named before it joins the tree.
    void ControlAttached(ui::Control* control) override { attached.push_back(control->GetName()); }
    void FocusChanged(ui::Control* control) override { focus = control; }
    void ShowDropList(ui::Combo& combo) override { dropLists.push_back(&combo); }

    int invalidations = 0;
    int layoutRequests = 0;
    ui::CursorType cursor = ui::CursorType::Arrow;
    std::vector<unsigned> closeRequests;
    std::vector<std::wstring> attached;
    ui::Control* focus = nullptr;
    std::vector<ui::Combo*> dropLists;
};

// A 400 x 300 window built in code:
//   VBox root
//     HBox bar (40 high): Label "title" (auto), Button "ok" (80 wide), Link "link"
//     VBox "card" (60 high): Label "card_title"
//     RichEdit "edit" (30 high), Combo "combo" (30 high)
//     ListBox "list" (60 high) with three ListBoxItem rows of 20
class WindowFixture : public ::testing::Test {
public:
    // The controls are created with new and handed to their parents; nothing in the fixture
    // deletes them. SetHost comes before SetRoot, and HostHearsOfControlsJoiningTheTree expects
    // the edit, attached through SetRoot, in the host's list. After Resize the bar spans y 0 to 40
    // and the card 40 to 100, which FloatControlKeepsItsPlaceThroughLayouts relies on.
    void SetUp() override {
        auto* root = new ui::VBox(&window);
        root->SetName(L"root");
        auto* bar = new ui::HBox(&window);
        bar->SetFixedHeight(40);
        title = new ui::Label(&window);
        title->SetName(L"title");
        title->SetText(L"标题");
        ok = new ui::Button(&window);
        ok->SetName(L"ok");
        ok->SetFixedWidth(80);
        ok->SetText(L"确定");
        link = new ui::Link(&window);
        link->SetName(L"link");
        link->SetText(L"删除");
        bar->AddItem(title);
        bar->AddItem(ok);
        bar->AddItem(link);
        card = new ui::VBox(&window);
        card->SetName(L"card");
        card->SetFixedHeight(60);
        cardTitle = new ui::Label(&window);
        cardTitle->SetName(L"card_title");
        cardTitle->SetText(L"卡片");
        card->AddItem(cardTitle);
        edit = new ui::RichEdit(&window);
        edit->SetName(L"edit");
        edit->SetFixedHeight(30);
        combo = new ui::Combo(&window);
        combo->SetName(L"combo");
        combo->SetFixedHeight(30);
        list = new ui::ListBox(&window);
        list->SetName(L"list");
        list->SetFixedHeight(60);
        for (int i = 0; i < 3; ++i) {
            auto* row = new ui::ListBoxItem(&window);
            row->SetName(L"row" + std::to_wstring(i));
            row->SetFixedHeight(20);
            list->AddItem(row);
        }
        root->AddItem(bar);
        root->AddItem(card);
        root->AddItem(edit);
        root->AddItem(combo);
        root->AddItem(list);
        window.SetHost(&host);
        window.SetRoot(root);
        window.Resize({400, 300});
    }

    // Counts events of one type on a control, remembering the last arguments.
    struct Counter {
        int count = 0;
        ui::EventArgs last;
    };
    std::shared_ptr<Counter> Count(ui::Control* control, ui::EventType type) {
        auto counter = std::make_shared<Counter>();
        control->AttachEvent(type, [counter](const ui::EventArgs& args) {
            ++counter->count;
            counter->last = args;
            // Returning true lets callbacks attached after this one run too, as
            // CallbackReturningFalseStopsTheRest shows.
            return true;
        });
        return counter;
    }
    // Integer midpoint of the control's rectangle, rounded down for odd sizes.
    static UiPoint Centre(const ui::Control* c) {
        const UiRect& r = c->GetRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The move comes first so the control is hot before it is pressed, as with a real pointer; the
    // same modifiers go with all three calls, so a list sees Ctrl or Shift on the press and on the
    // release.
    void Click(const ui::Control* c, unsigned modifiers = ui::kModNone) {
        window.OnMouseMove(Centre(c), modifiers);
        window.OnMouseButtonDown(Centre(c), ui::MouseButton::Left, modifiers);
        window.OnMouseButtonUp(Centre(c), ui::MouseButton::Left, modifiers);
    }

    RecordingHost host;
    ui::Window window;
    ui::Label* title = nullptr;
    ui::Button* ok = nullptr;
    ui::Link* link = nullptr;
    ui::VBox* card = nullptr;
    ui::Label* cardTitle = nullptr;
    ui::RichEdit* edit = nullptr;
    ui::Combo* combo = nullptr;
    ui::ListBox* list = nullptr;
};

// target and act take the fixture because the controls exist only after SetUp, while this table is
// built once, before any test runs. wParam and lParam are the values the last counted event must
// carry.
struct ProgrammaticCase {
    const char* name;
    ui::EventType type;
    std::function<ui::Control*(WindowFixture&)> target;
    std::function<void(WindowFixture&)> act;
    int expectedCount;
    size_t wParam;
    intptr_t lParam;
};

class ProgrammaticEvents : public WindowFixture, public ::testing::WithParamInterface<ProgrammaticCase> {};

// In list_select_item_fires_select, wParam is the new row and lParam -1 shows there was no earlier
// selection; in state_change_carries_new_and_old, wParam is the new state and lParam the old one.
const ProgrammaticCase kProgrammatic[] = {
    {"edit_set_text_fires_text_change", ui::kEventTextChange,
     [](WindowFixture& f) -> ui::Control* { return f.edit; },
     [](WindowFixture& f) { f.edit->SetText(L"1,3,6-8"); }, 1, 0, 0},
    {"edit_same_text_fires_nothing", ui::kEventTextChange,
     [](WindowFixture& f) -> ui::Control* { return f.edit; },
     [](WindowFixture& f) {
         // Setting the same text a second time changes nothing and fires nothing, so the count
         // stays at 1.
         auto* e = f.edit;
         e->SetText(L"x");
         e->SetText(L"x");
     }, 1, 0, 0},
    {"label_set_text_fires_text_change", ui::kEventTextChange,
     [](WindowFixture& f) -> ui::Control* { return f.title; },
     [](WindowFixture& f) { f.title->SetText(L"新标题"); }, 1, 0, 0},
    {"combo_select_fires_select_with_old_index", ui::kEventSelect,
     [](WindowFixture& f) -> ui::Control* { return f.combo; },
     [](WindowFixture& f) {
         // Selecting 0 from no selection fires, moving to 1 fires, and selecting 1 again fires
         // nothing: two events, the last with new index 1 in wParam and old index 0 in lParam.
         auto* c = f.combo;
         c->AddTextItem(L"按添加顺序排序");
         c->AddTextItem(L"按文件名顺序排序");
         c->SetCurSel(0);
         c->SetCurSel(1);
         c->SetCurSel(1);
     }, 2, 1, 0},
    {"combo_clearing_fires_nothing", ui::kEventSelect,
     [](WindowFixture& f) -> ui::Control* { return f.combo; },
     [](WindowFixture& f) {
         // Adding an item selects nothing, so clearing the list has no selection to drop and fires
         // no select event.
         auto* c = f.combo;
         c->AddTextItem(L"1/1");
         c->DeleteAllItems();
     }, 0, 0, 0},
    {"list_select_item_fires_select", ui::kEventSelect,
     [](WindowFixture& f) -> ui::Control* { return f.list; },
     [](WindowFixture& f) { f.list->SelectItem(2); }, 1, 2, -1},
    {"state_change_carries_new_and_old", ui::kEventStateChange,
     [](WindowFixture& f) -> ui::Control* { return f.ok; },
     [](WindowFixture& f) { f.ok->SetEnabled(false); }, 1,
     static_cast<size_t>(ui::ControlState::Disabled), static_cast<intptr_t>(ui::ControlState::Normal)},
    {"margin_change_moves_the_card_once", ui::kEventPosChanged,
     [](WindowFixture& f) -> ui::Control* { return f.card; },
     [](WindowFixture& f) {
         // Layout runs after each margin change; only the first one moves the card, so exactly one
         // position change is reported.
         f.card->SetAttribute(L"margin", L"10,0,10,0");
         f.window.ArrangeIfNeeded();
         f.card->SetAttribute(L"margin", L"10,0,10,0");
         f.window.ArrangeIfNeeded();
     }, 1, 0, 0},
    {"click_from_code", ui::kEventClick,
     [](WindowFixture& f) -> ui::Control* { return f.ok; },
     [](WindowFixture& f) { f.ok->Activate(); }, 1, 0, 0},
};

// target is called once before act to attach the counter and again afterwards to compare the
// sender.
TEST_P(ProgrammaticEvents, FireLikeUserInput) {
    const ProgrammaticCase& c = GetParam();
    auto counter = Count(c.target(*this), c.type);
    c.act(*this);
    EXPECT_EQ(counter->count, c.expectedCount);
    if (c.expectedCount > 0) {
        EXPECT_EQ(counter->last.sender, c.target(*this));
        EXPECT_EQ(counter->last.wParam, c.wParam);
        EXPECT_EQ(counter->last.lParam, c.lParam);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgrammaticEvents, ::testing::ValuesIn(kProgrammatic),
                         [](const ::testing::TestParamInfo<ProgrammaticCase>& info) { return std::string(info.param.name); });

// Hover makes the button hot with a hand cursor; the press makes it pushed and focused but does
// not click; the release clicks and returns it to hot. That gives three state changes, and leaving
// the window returns it to normal.
TEST_F(WindowFixture, PressAndReleaseOverAButtonClicksIt) {
    auto clicks = Count(ok, ui::kEventClick);
    auto states = Count(ok, ui::kEventStateChange);
    window.OnMouseMove(Centre(ok));
    EXPECT_EQ(ok->GetState(), ui::ControlState::Hot);
    EXPECT_EQ(host.cursor, ui::CursorType::Hand);
    window.OnMouseButtonDown(Centre(ok));
    EXPECT_EQ(ok->GetState(), ui::ControlState::Pushed);
    EXPECT_EQ(window.GetFocusControl(), ok);
    EXPECT_EQ(clicks->count, 0) << "the click comes with the release";
    window.OnMouseButtonUp(Centre(ok));
    EXPECT_EQ(clicks->count, 1);
    EXPECT_EQ(ok->GetState(), ui::ControlState::Hot);
    EXPECT_EQ(states->count, 3) << "hot, pushed, hot";
    window.OnMouseLeave();
    EXPECT_EQ(ok->GetState(), ui::ControlState::Normal);
}

// The pressed button keeps the capture while the pointer is over the edit, so the release still
// goes to it but brings no click, because the release is not over the button.
TEST_F(WindowFixture, ReleaseAwayFromThePressedControlIsNoClick) {
    auto clicks = Count(ok, ui::kEventClick);
    auto ups = Count(ok, ui::kEventMouseButtonUp);
    window.OnMouseButtonDown(Centre(ok));
    window.OnMouseMove(Centre(edit));
    EXPECT_EQ(ok->GetState(), ui::ControlState::Pushed) << "it keeps the capture";
    window.OnMouseButtonUp(Centre(edit));
    EXPECT_EQ(ups->count, 1) << "the release goes to the pressed control";
    EXPECT_EQ(clicks->count, 0);
    EXPECT_EQ(ok->GetState(), ui::ControlState::Normal);
}

// A disabled button stays disabled through a full click and fires no click.
TEST_F(WindowFixture, DisabledButtonTakesNoClick) {
    ok->SetEnabled(false);
    auto clicks = Count(ok, ui::kEventClick);
    Click(ok);
    EXPECT_EQ(clicks->count, 0);
    EXPECT_EQ(ok->GetState(), ui::ControlState::Disabled);
}

// The press lands on the card's label but goes to the card, which listens for releases; the bar's
// title label sees no state change from it.
TEST_F(WindowFixture, PressOnALabelGoesToTheParentThatListens) {
    // A card reacts to the release of the button over it, even over its title.
    auto ups = Count(card, ui::kEventMouseButtonUp);
    auto titleUps = Count(title, ui::kEventStateChange);
    window.OnMouseButtonDown(Centre(cardTitle));
    EXPECT_EQ(window.GetPushedControl(), card);
    EXPECT_EQ(card->GetState(), ui::ControlState::Pushed);
    window.OnMouseButtonUp(Centre(cardTitle));
    EXPECT_EQ(ups->count, 1);
    EXPECT_EQ(ups->last.sender, card);
    EXPECT_EQ(titleUps->count, 0);
}

// The second move stays inside the card at y 99, one above its bottom of 100, so no second enter
// or any leave is fired; moving onto the edit makes the card normal again and sets the edit's
// I-beam cursor.
TEST_F(WindowFixture, HoverMakesTheWholeChainHot) {
    auto enters = Count(card, ui::kEventMouseEnter);
    auto leaves = Count(card, ui::kEventMouseLeave);
    window.OnMouseMove(Centre(cardTitle));
    EXPECT_EQ(window.GetHoverControl(), cardTitle);
    EXPECT_EQ(card->GetState(), ui::ControlState::Hot) << "a card stays hot over its children";
    window.OnMouseMove({Centre(cardTitle).x, card->GetRect().bottom - 1});
    EXPECT_EQ(enters->count, 1);
    EXPECT_EQ(leaves->count, 0);
    window.OnMouseMove(Centre(edit));
    EXPECT_EQ(card->GetState(), ui::ControlState::Normal);
    EXPECT_EQ(leaves->count, 1);
    EXPECT_EQ(host.cursor, ui::CursorType::IBeam);
}

// While the button is pressed, moves over the empty area below the list still go to it; after the
// release the third move goes elsewhere, leaving two recorded moves.
TEST_F(WindowFixture, MovesGoToThePressedControlUntilRelease) {
    std::vector<UiPoint> seen;
    ok->AttachMouseMove([&](const ui::EventArgs& args) {
        seen.push_back(args.mousePos);
        return true;
    });
    window.OnMouseButtonDown(Centre(ok));
    window.OnMouseMove({5, 290});
    window.OnMouseMove({6, 291});
    window.OnMouseButtonUp({6, 291});
    window.OnMouseMove({7, 292});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].y, 291);
}

// A link fires its click first and its link click after. With no URL set, GetUrl gives the link's
// text.
TEST_F(WindowFixture, LinkClickFiresClickThenLinkClick) {
    std::vector<std::string> order;
    link->AttachClick([&](const ui::EventArgs&) { order.push_back("click"); return true; });
    link->AttachLinkClick([&](const ui::EventArgs&) { order.push_back("link"); return true; });
    Click(link);
    EXPECT_EQ(order, (std::vector<std::string>{"click", "link"}));
    EXPECT_EQ(link->GetUrl(), L"删除");
}

// The first callback runs either way; only its answer decides whether the rest run.
TEST_F(WindowFixture, CallbackReturningFalseStopsTheRest) {
    // Each round adds a new link to the card, so the two rounds do not share handlers. Activate
    // runs the click callbacks in order and then the link-click callback; a false from the first
    // callback skips both of the others.
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "first returns true" : "first returns false");
        auto* target = new ui::Link(&window);
        target->SetText(L"删除");
        card->AddItem(target);
        int first = 0;
        int later = 0;
        target->AttachClick([&](const ui::EventArgs&) { ++first; return goOn; });
        target->AttachClick([&](const ui::EventArgs&) { ++later; return true; });
        target->AttachLinkClick([&](const ui::EventArgs&) { ++later; return true; });
        target->Activate();
        EXPECT_EQ(first, 1);
        EXPECT_EQ(later, goOn ? 2 : 0);
    }
}

// Clicks on the rows of a list and the selection they leave, as in every desktop list.
struct RowClick {
    // Index of the clicked row, and the modifier flags held during the click.
    size_t row;
    unsigned modifiers;
};

struct ListClickCase {
    const char* name;
    bool multiSelect;
    std::vector<RowClick> clicks;
    std::vector<size_t> selected;
};

void PrintTo(const ListClickCase& c, std::ostream* os) { *os << c.name; }

constexpr unsigned kCtrl = ui::kModControl;
constexpr unsigned kShift = ui::kModShift;

// Shift selects from the anchor, which a plain click or a Ctrl click sets and a Shift click keeps.
// For example, in ShiftClicksKeepTheirAnchor a click on 1 anchors there, Shift on 2 gives {1, 2},
// and Shift on 0 gives {0, 1}, still measured from row 1. In ShiftClickStartsAtTheLastCtrlClick
// the Ctrl click moves the anchor to 2, so Shift on 1 replaces {0, 2} with {1, 2}; with Ctrl held
// as well, the range is added instead.
const ListClickCase kListClicks[] = {
    {"PlainClickSelectsOnlyThatRow", true, {{0, 0}, {1, 0}}, {1}},
    {"PlainClickOnASelectedRowKeepsIt", true, {{1, 0}, {1, 0}}, {1}},
    {"PlainClickAfterSeveralLeavesOne", true, {{0, 0}, {2, kCtrl}, {1, 0}}, {1}},
    {"CtrlClickAddsARow", true, {{0, 0}, {2, kCtrl}}, {0, 2}},
    {"CtrlClickTakesARowOut", true, {{0, 0}, {2, kCtrl}, {0, kCtrl}}, {2}},
    {"ShiftClickSelectsTheRangeFromTheAnchor", true, {{0, 0}, {2, kShift}}, {0, 1, 2}},
    {"ShiftClickUpwards", true, {{2, 0}, {1, kShift}}, {1, 2}},
    {"ShiftClicksKeepTheirAnchor", true, {{1, 0}, {2, kShift}, {0, kShift}}, {0, 1}},
    {"ShiftClickStartsAtTheLastCtrlClick", true, {{0, 0}, {2, kCtrl}, {1, kShift}}, {1, 2}},
    {"CtrlShiftClickAddsTheRange", true, {{0, 0}, {2, kCtrl}, {1, kCtrl | kShift}}, {0, 1, 2}},
    {"ShiftClickWithoutAnAnchorSelectsOnlyThatRow", true, {{1, kShift}}, {1}},
    {"SingleSelectionIgnoresCtrl", false, {{0, 0}, {2, kCtrl}}, {2}},
    {"SingleSelectionIgnoresShift", false, {{0, 0}, {2, kShift}}, {2}},
};

class ListClicks : public WindowFixture, public testing::WithParamInterface<ListClickCase> {};

TEST_P(ListClicks, LeaveTheSelectionOfADesktopList) {
    list->SetMultiSelect(GetParam().multiSelect);
    auto selects = Count(list, ui::kEventSelect);
    for (const RowClick& click : GetParam().clicks)
        Click(list->GetItemAt(click.row), click.modifiers);
    EXPECT_EQ(list->GetSelectedItems(), GetParam().selected);
    // The last select event names the last clicked row if that row ended up selected, or
    // kInvalidIndex if the click took it out, as the Ctrl click on row 0 does in
    // CtrlClickTakesARowOut.
    ASSERT_GT(selects->count, 0);
    const RowClick& last = GetParam().clicks.back();
    const bool lastSelected = list->IsItemSelected(last.row);
    EXPECT_EQ(selects->last.wParam, lastSelected ? last.row : ui::kInvalidIndex);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListClicks, testing::ValuesIn(kListClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows 1 and 2 are selected; once row 0 is removed they sit at 0 and 1, and the selection follows
// them.
TEST_F(WindowFixture, ListSelectionMovesWithItsRowsAndKeysSelectOnlyTheRow) {
    list->SetMultiSelect(true);
    Click(list->GetItemAt(1));
    Click(list->GetItemAt(2), ui::kModControl);
    // The selection moves with its row when rows above it go.
    ASSERT_TRUE(list->RemoveItemAt(0));
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(list->GetItemAt(1)->GetName(), L"row2");
    // Enter or Space on a row (no modifier) is a plain click.
    list->GetItemAt(0)->Activate();
    EXPECT_EQ(list->GetSelectedItems(), std::vector<size_t>{0});
}

// The handler removes its own row while the click is still being delivered; the count drops to
// two, the pressed control is cleared, and the next move must not reach the removed row.
TEST_F(WindowFixture, RemovingTheClickedControlInsideItsHandlerIsSafe) {
    int clicks = 0;
    list->GetItemAt(0)->AttachClick([&](const ui::EventArgs& args) {
        ++clicks;
        list->RemoveItem(args.sender);  // destroyed only after the event
        return true;
    });
    Click(list->GetItemAt(0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->GetItemCount(), 2u);
    EXPECT_EQ(window.GetPushedControl(), nullptr);
    window.OnMouseMove({1, 1});
}

// An index past the end is refused and leaves the selection alone; deleting the selected item
// clears both the selection and the shown text.
TEST_F(WindowFixture, ComboClickAsksTheHostForItsList) {
    combo->AddTextItem(L"横向");
    combo->AddTextItem(L"纵向");
    ASSERT_TRUE(combo->SetCurSel(1));
    EXPECT_EQ(combo->GetText(), L"纵向");
    EXPECT_FALSE(combo->SetCurSel(5));
    Click(combo);
    ASSERT_EQ(host.dropLists.size(), 1u);
    EXPECT_EQ(host.dropLists[0], combo);
    EXPECT_TRUE(combo->DeleteItem(1));
    EXPECT_EQ(combo->GetCurSel(), ui::kInvalidIndex);
    EXPECT_EQ(combo->GetText(), L"");
}

// The limit cuts the text to its first five characters. With number-only on, the filter drops
// letters and the newline, and password mode changes only how the text is shown, not what GetText
// returns.
TEST_F(WindowFixture, EditModelKeepsLimitPasswordAndFilters) {
    edit->SetLimitText(5);
    edit->SetText(L"123456789");
    EXPECT_EQ(edit->GetText(), L"12345");
    edit->SetNumberOnly(true);
    EXPECT_EQ(edit->FilterUserText(L"1a2\n3"), L"123");
    edit->SetPassword(true);
    edit->SetText(L"abc");
    EXPECT_EQ(edit->GetText(), L"abc") << "the model keeps the real text";
    Click(edit);
    EXPECT_EQ(window.GetFocusControl(), edit);
    EXPECT_EQ(host.focus, edit);
}

// From no focus, Tab skips the title label and lands on the button, the first control that takes
// focus; a further Tab reaches the link, and Shift+Tab goes back. Enter with focus in the edit
// presses the button named by default_button, and Escape is not handled, so OnKeyDown returns
// false.
TEST_F(WindowFixture, TabMovesFocusAndEnterActivates) {
    auto clicks = Count(ok, ui::kEventClick);
    window.SetFocusControl(nullptr);
    ASSERT_TRUE(window.OnKeyDown(ui::Key::Tab));
    EXPECT_EQ(window.GetFocusControl(), ok);
    ASSERT_TRUE(window.OnKeyDown(ui::Key::Enter));
    EXPECT_EQ(clicks->count, 1);
    window.OnKeyDown(ui::Key::Tab);
    EXPECT_EQ(window.GetFocusControl(), link);
    window.OnKeyDown(ui::Key::Tab, ui::kModShift);
    EXPECT_EQ(window.GetFocusControl(), ok);
    // Enter in an edit presses the window's default button.
    window.SetAttribute(L"default_button", L"ok");
    window.SetFocusControl(edit);
    EXPECT_TRUE(window.OnKeyDown(ui::Key::Enter));
    EXPECT_EQ(clicks->count, 2);
    EXPECT_FALSE(window.OnKeyDown(ui::Key::Escape)) << "Escape is the host's";
}

// Hiding the pressed and focused button clears both at once; after layout the link starts where
// the title ends, since the button's 80 pixels are no longer reserved.
TEST_F(WindowFixture, HiddenControlLosesHoverPressAndFocus) {
    window.OnMouseButtonDown(Centre(ok));
    ASSERT_EQ(window.GetFocusControl(), ok);
    ok->SetVisible(false);
    EXPECT_EQ(window.GetPushedControl(), nullptr);
    EXPECT_EQ(window.GetFocusControl(), nullptr);
    window.ArrangeIfNeeded();
    EXPECT_EQ(link->GetRect().left, title->GetRect().right) << "a hidden control takes no room";
}

// Close only asks the host; the close event waits for FinishClose. The second Close(0), made while
// already closing, is ignored, and a second FinishClose fires nothing, so the event comes once
// with the first value, 1.
TEST_F(WindowFixture, CloseFiresWindowCloseOnceWithTheValue) {
    std::vector<size_t> closed;
    window.AttachWindowClose([&](const ui::EventArgs& args) {
        closed.push_back(args.wParam);
        return true;
    });
    ok->AttachClick([&](const ui::EventArgs&) {
        window.Close(1);
        return true;
    });
    Click(ok);
    EXPECT_TRUE(window.IsClosing());
    EXPECT_EQ(host.closeRequests, std::vector<unsigned>{1}) << "the host closes the native window";
    EXPECT_TRUE(closed.empty());
    window.Close(0);
    window.FinishClose();
    window.FinishClose();
    EXPECT_EQ(closed, std::vector<size_t>{1});
}

// An unplaced floating control sits at its parent's top-left: the card starts at y 40, so a 50 by
// 20 control gives {0, 40, 50, 60}. Moving to the same rectangle twice reports once. A top margin
// of 10 moves the card down by 10, and the control follows to {30, 60, 130, 80}, the second
// reported move.
TEST_F(WindowFixture, FloatControlKeepsItsPlaceThroughLayouts) {
    auto* frame = new ui::Control(&window);
    frame->SetFloat(true);
    frame->SetFixedWidth(50);
    frame->SetFixedHeight(20);
    ASSERT_TRUE(card->AddItem(frame));
    window.ArrangeIfNeeded();
    EXPECT_EQ(frame->GetRect(), (UiRect{0, 40, 50, 60})) << "top-left of its parent until placed";
    auto moves = Count(frame, ui::kEventPosChanged);
    frame->MoveTo({30, 50, 130, 70});
    frame->MoveTo({30, 50, 130, 70});
    EXPECT_EQ(moves->count, 1) << "only a real change is reported";
    card->SetAttribute(L"margin", L"0,10,0,0");  // the card moves down by 10
    window.ArrangeIfNeeded();
    EXPECT_EQ(frame->GetRect(), (UiRect{30, 60, 130, 80})) << "the place follows its parent";
    EXPECT_EQ(moves->count, 2);
}

// The caption attribute's fourth value, 40, matches the bar's height: the plain title label inside
// it counts as caption, the button does not because it takes clicks, and the edit lies below it.
TEST_F(WindowFixture, CaptionAreaExcludesControlsThatTakeClicks) {
    ASSERT_TRUE(window.SetAttribute(L"caption", L"0,0,0,40"));
    EXPECT_TRUE(window.IsCaptionArea(Centre(title))) << "a plain label in the title bar drags the window";
    EXPECT_FALSE(window.IsCaptionArea(Centre(ok)));
    EXPECT_FALSE(window.IsCaptionArea(Centre(edit))) << "below the caption";
}

TEST_F(WindowFixture, HostHearsOfControlsJoiningTheTree) {
    EXPECT_NE(std::find(host.attached.begin(), host.attached.end(), L"edit"), host.attached.end());
    auto* late = new ui::RichEdit(&window);
    late->SetName(L"late_edit");
    card->AddItem(late);
    EXPECT_EQ(host.attached.back(), L"late_edit");
}

// Each attribute is parsed by its own rule: a percentage or a pixel count for sizes, four
// comma-separated numbers for the margin, a hash with eight hex digits for a colour (empty clears
// it), and named values for the cursor. Unparsable values, a too-short colour, an unknown
// alignment, an unknown name and an unclosed quote are all refused with false.
TEST(ControlAttributes, TableSetsAndRefuses) {
    ui::Button button;
    EXPECT_TRUE(button.SetAttribute(L"width", L"50%"));
    EXPECT_EQ(button.GetWidthSpec(), ui::SizeValue::Percent(50));
    EXPECT_TRUE(button.SetAttribute(L"min_width", L"20"));
    EXPECT_EQ(button.GetMinSize().cx, 20);
    EXPECT_TRUE(button.SetAttribute(L"margin", L"1,2,3,4"));
    EXPECT_EQ(button.GetMargin(), (ui::UiMargin{1, 2, 3, 4}));
    EXPECT_TRUE(button.SetAttribute(L"bkcolor", L"#ffc9c9c8"));
    EXPECT_EQ(button.GetBkColor(), ui::UiColor(0xFFC9C9C8));
    EXPECT_TRUE(button.SetAttribute(L"bkcolor", L""));
    EXPECT_TRUE(button.GetBkColor().IsEmpty()) << "empty means none";
    EXPECT_TRUE(button.SetAttribute(L"cursor", L"size_we"));
    EXPECT_EQ(button.GetCursorType(), ui::CursorType::SizeWE);
    EXPECT_TRUE(button.SetAttribute(L"float", L"true"));
    EXPECT_TRUE(button.IsFloat());
    EXPECT_TRUE(button.SetAttribute(L"text", L"确定"));
    EXPECT_EQ(button.GetText(), L"确定");
    EXPECT_FALSE(button.SetAttribute(L"width", L"wide"));
    EXPECT_FALSE(button.SetAttribute(L"bkcolor", L"#12"));
    EXPECT_FALSE(button.SetAttribute(L"halign", L"middle"));
    EXPECT_FALSE(button.SetAttribute(L"no_such_attribute", L"1"));
    EXPECT_FALSE(button.SetAttribute(L"bkimage", L"file='unclosed"));
}

// Worked example: two ASCII characters at 7 px and two others at 14 px give 42, plus 4 + 4 of
// padding gives 50; one 17 px line plus 2 + 2 gives 21. With 28 px of inner width, "ab" and the
// next character fill exactly 28, the last character wraps, and two lines give a height of 38.
TEST(ControlEstimate, LabelMeasuresItsTextWithPadding) {
    ui::Label label;
    label.SetText(L"ab你好");
    ASSERT_TRUE(label.SetAttribute(L"text_padding", L"4,2,4,2"));
    // The simple measurer: 7 px per ASCII character, 14 px otherwise, 17 px a line at size 14.
    EXPECT_EQ(label.GetNaturalSize(), (ui::UiSize{7 + 7 + 14 + 14 + 8, 17 + 4}));
    ASSERT_TRUE(label.SetAttribute(L"singleline", L"false"));
    EXPECT_EQ(label.EstimateSize({8 + 28, 1000}), (ui::UiSize{28 + 8, 2 * 17 + 4})) << "wraps at the width";
}

}  // namespace
