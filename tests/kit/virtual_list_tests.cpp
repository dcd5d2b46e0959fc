// The virtual list box makes item controls only for the entries in view and refills them on
// scrolling and on the provider's notifications.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kit/control/label.h"
#include "kit/control/list_box_item.h"
#include "kit/control/vbox.h"
#include "kit/control/virtual_list_box.h"
#include "kit/window/window.h"
#include "kit_test_util.h"

namespace {

// An item that shows one entry's text in a label.
class PageItem : public ui::ListBoxItem {
public:
    // The label's name is the key that both Shown and the provider's FillItemControl use to look
    // it up.
    explicit PageItem(ui::Window* window) : ui::ListBoxItem(window) {
        auto* label = new ui::Label(window);
        label->SetName(L"page_lbl");
        AddItem(label);
    }
    std::wstring Shown() const { return static_cast<ui::Label*>(FindSubControl(L"page_lbl"))->GetText(); }
};

// Test provider with text "page N" for entry N-1. It counts the item controls it creates and
// records each index it fills, so the tests can tell reuse and refills apart.
class Pages : public ui::VirtualListBoxElement {
public:
    explicit Pages(size_t count) {
        for (size_t i = 0; i < count; ++i) texts.push_back(L"page " + std::to_wstring(i + 1));
        selected.assign(count, false);
    }
    ui::Control* CreateItemControl(ui::VirtualListBox* list) override {
        ++created;
        return new PageItem(list->GetWindow());
    }
    // A control that is not a PageItem, or an index past the end, is rejected with false and is
    // not recorded in fills.
    bool FillItemControl(ui::Control* control, size_t index) override {
        auto* item = dynamic_cast<PageItem*>(control);
        if (!item || index >= texts.size()) return false;
        static_cast<ui::Label*>(item->FindSubControl(L"page_lbl"))->SetText(texts[index]);
        fills.push_back(index);
        return true;
    }
    size_t GetItemCount() override { return texts.size(); }
    // Out-of-range indices are ignored. In single mode, selecting an entry clears all the others;
    // deselecting touches only that entry.
    void SetItemSelected(size_t index, bool value) override {
        if (index >= selected.size()) return;
        selected[index] = value;
        if (value && !multi) {
            for (size_t i = 0; i < selected.size(); ++i) {
                if (i != index) selected[i] = false;
            }
        }
    }
    bool IsItemSelected(size_t index) override { return index < selected.size() && selected[index]; }
    void GetSelectedItems(std::vector<size_t>& out) override {
        out.clear();
        for (size_t i = 0; i < selected.size(); ++i) {
            if (selected[i]) out.push_back(i);
        }
    }
    bool IsMultiSelect() override { return multi; }
    void SetMultiSelect(bool value) override { multi = value; }

    // Both vectors are shrunk before the count notification, so the list sees the new count when
    // it refills.
    void Remove(size_t index) {
        texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(index));
        selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(index));
        EmitCountChanged();
    }

    std::vector<std::wstring> texts;
    std::vector<bool> selected;
    bool multi = false;
    int created = 0;
    std::vector<size_t> fills;
};

class VirtualListTest : public ::testing::Test {
protected:
    // item_size is "width,height". The provider is attached before Resize, so the resize to
    // 200×100 lays out and creates the first controls: for 20 px list rows that is 100 / 20 = 5.
    void Build(ui::VirtualListBox::Mode mode, const wchar_t* itemSize, size_t entries) {
        pages = std::make_unique<Pages>(entries);
        auto* root = new ui::VBox(&window);
        list = new ui::VirtualListBox(&window, mode);
        list->SetName(L"pdflist");
        ASSERT_TRUE(list->SetAttribute(L"item_size", itemSize));
        root->AddItem(list);
        window.SetRoot(root);
        list->SetDataProvider(pages.get());
        window.Resize({200, 100});
    }
    // Entry shown by each visible item control, in slot order.
    std::vector<std::wstring> Shown() const {
        std::vector<std::wstring> shown;
        for (size_t i = 0; i < list->GetItemCount(); ++i) {
            auto* item = static_cast<PageItem*>(list->GetItemAt(i));
            if (item->IsVisible()) shown.push_back(item->Shown());
        }
        return shown;
    }

    ui::Window window;
    std::unique_ptr<Pages> pages;
    ui::VirtualListBox* list = nullptr;
};

// 1000 entries of 20 px give a content height of 20000. Slot 1 sits from 20 to 40, across the full
// 200 px width.
TEST_F(VirtualListTest, CreatesOnlyTheItemsInView) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 1000);
    EXPECT_EQ(pages->created, 5) << "100 px of 20 px rows";
    EXPECT_EQ(list->GetDisplayItemCount(), 5u);
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"page 1", L"page 2", L"page 3", L"page 4", L"page 5"}));
    EXPECT_EQ(list->GetItemAt(1)->GetRect(), (ui::UiRect{0, 20, 200, 40}));
    EXPECT_EQ(list->GetContentSize().cy, 20000);
}

// At 4000 px the first row is 4000 / 20 = 200, which shows page 201. At 4010 the view spans
// 4010..4110 and touches rows 200..205, so a sixth control is needed and the top one sits at -10.
// Scrolling to the bottom reuses those six.
TEST_F(VirtualListTest, ScrollingReusesTheItems) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 1000);
    list->SetScrollPos({0, 4000});
    EXPECT_EQ(pages->created, 5) << "aligned rows need no more controls";
    EXPECT_EQ(Shown().front(), L"page 201");
    list->SetScrollPos({0, 4010});  // half rows at both ends
    EXPECT_EQ(pages->created, 6);
    EXPECT_EQ(Shown().front(), L"page 201");
    EXPECT_EQ(Shown().back(), L"page 206");
    EXPECT_EQ(list->GetItemAt(0)->GetRect().top, -10);
    list->ScrollToBottom();
    EXPECT_EQ(Shown().back(), L"page 1000");
    EXPECT_LE(pages->created, 6);
}

// Entry 30 lies outside rows 0..4, so only entry 2 is refilled; its slot index equals its entry
// index because the list is not scrolled.
TEST_F(VirtualListTest, DataChangedRefillsOnlyThoseEntries) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 50);
    pages->fills.clear();
    pages->texts[2] = L"turned";
    pages->texts[30] = L"not in view";
    pages->EmitDataChanged(2, 2);
    pages->EmitDataChanged(30, 30);
    EXPECT_EQ(pages->fills, std::vector<size_t>{2});
    EXPECT_EQ(Shown()[2], L"turned");
}

// 6 entries need 5 controls. After three removals 3 entries remain, so two controls are hidden
// rather than destroyed, and no new ones are made.
TEST_F(VirtualListTest, CountChangedRefillsAndHidesWhatIsLeftOver) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 6);
    pages->Remove(0);
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"page 2", L"page 3", L"page 4", L"page 5", L"page 6"}));
    pages->Remove(0);
    pages->Remove(0);
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"page 4", L"page 5", L"page 6"}));
    EXPECT_EQ(list->GetDisplayItemCount(), 3u);
    EXPECT_EQ(pages->created, 5);
}

// 200 / 60 gives 3 columns, and 100 / 40 = 2.5, rounded up to 3 rows: 9 controls. Item 4 is row 1,
// column 1, hence {60,40,120,80}. 100 entries / 3 columns rounds up to 34 rows of 40 px.
TEST_F(VirtualListTest, TileModeFillsRowsOfColumns) {
    Build(ui::VirtualListBox::Mode::Tile, L"60,40", 100);
    EXPECT_EQ(pages->created, 9) << "three columns of 60 in 200 px, three rows of 40 in 100 px";
    EXPECT_EQ(list->GetItemAt(4)->GetRect(), (ui::UiRect{60, 40, 120, 80}));
    EXPECT_EQ(list->GetContentSize().cy, 34 * 40);
}

// Select events carry the new entry in wParam and the previous one in lParam, with -1 for none.
// Scrolling to 200 px puts entries 10..14 in view, so entry 12 has a control to click.
TEST_F(VirtualListTest, ClickSelectsThroughTheProvider) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 50);
    std::vector<std::pair<size_t, intptr_t>> selects;
    list->AttachSelect([&](const ui::EventArgs& args) {
        selects.emplace_back(args.wParam, args.lParam);
        return true;
    });
    list->SetScrollPos({0, 200});  // entries 10..14 in view
    ui::Control* item = list->GetItemForElement(12);
    ASSERT_NE(item, nullptr);
    const ui::UiRect r = item->GetRect();
    window.OnMouseButtonDown({r.left + 5, r.top + 5});
    window.OnMouseButtonUp({r.left + 5, r.top + 5});
    EXPECT_TRUE(pages->IsItemSelected(12));
    EXPECT_TRUE(dynamic_cast<ui::SelectableItem*>(item)->IsSelected());
    ASSERT_TRUE(list->SelectItem(13));
    EXPECT_FALSE(pages->IsItemSelected(12)) << "single selection";
    EXPECT_FALSE(dynamic_cast<ui::SelectableItem*>(item)->IsSelected());
    EXPECT_EQ(selects, (std::vector<std::pair<size_t, intptr_t>>{{12, -1}, {13, 12}}));
    EXPECT_TRUE(list->SelectItem(13));
    EXPECT_EQ(selects.size(), 2u) << "selecting the selected entry changes nothing";
    EXPECT_FALSE(list->SelectItem(50));
}

// In multiple mode each click toggles: 1 on, 3 on, 1 off, which leaves only 3.
TEST_F(VirtualListTest, MultipleSelectionToggles) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 10);
    pages->SetMultiSelect(true);
    for (size_t index : {1u, 3u, 1u}) {
        const ui::UiRect r = list->GetItemForElement(index)->GetRect();
        window.OnMouseButtonDown({r.left + 1, r.top + 1});
        window.OnMouseButtonUp({r.left + 1, r.top + 1});
    }
    std::vector<size_t> selected;
    pages->GetSelectedItems(selected);
    EXPECT_EQ(selected, std::vector<size_t>{3});
}

// Home and End on the focused item: the first or the last entry is selected, shown and focused.
struct EdgeKeyCase {
    const char* name;
    ui::Key key;
    size_t focusedEntry;
    size_t expected;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const EdgeKeyCase& c, std::ostream* os) { *os << c.name; }

const EdgeKeyCase kEdgeKeys[] = {
    {"EndFromTheTop", ui::Key::End, 1, 99},
    {"HomeFromTheBottom", ui::Key::Home, 97, 0},
    {"HomeOnTheFirst", ui::Key::Home, 0, 0},
};

class VirtualListEdgeKeys : public VirtualListTest, public testing::WithParamInterface<EdgeKeyCase> {};

// EnsureVisible followed by ArrangeIfNeeded gives the focused entry a control before focus is set.
// The key must select the edge entry with exactly one select event, and move focus to that entry's
// control lying wholly inside the list.
TEST_P(VirtualListEdgeKeys, SelectShowAndFocusTheEntry) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 100);
    std::vector<size_t> selects;
    list->AttachSelect([&](const ui::EventArgs& args) { selects.push_back(args.wParam); return true; });
    list->EnsureVisible(GetParam().focusedEntry);
    window.ArrangeIfNeeded();
    ui::Control* focused = list->GetItemForElement(GetParam().focusedEntry);
    ASSERT_NE(focused, nullptr);
    window.SetFocusControl(focused);
    EXPECT_TRUE(window.OnKeyDown(GetParam().key));
    EXPECT_TRUE(pages->IsItemSelected(GetParam().expected));
    EXPECT_EQ(selects, std::vector<size_t>{GetParam().expected});
    ui::Control* shown = list->GetItemForElement(GetParam().expected);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(window.GetFocusControl(), shown);
    EXPECT_GE(shown->GetRect().top, list->GetRect().top);
    EXPECT_LE(shown->GetRect().bottom, list->GetRect().bottom);
}

INSTANTIATE_TEST_SUITE_P(Keys, VirtualListEdgeKeys, testing::ValuesIn(kEdgeKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Entry 10's bottom is at 11 × 20 = 220, so scrolling to 120 puts it at the view's bottom edge.
// Entry 2's top is at 40, above that view, so the list scrolls back to exactly 40.
TEST_F(VirtualListTest, EnsureVisibleScrollsJustEnough) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 100);
    list->EnsureVisible(10);
    EXPECT_EQ(list->GetScrollPos().cy, 11 * 20 - 100);
    EXPECT_EQ(Shown().back(), L"page 11");
    list->EnsureVisible(2);
    EXPECT_EQ(list->GetScrollPos().cy, 40);
}

// After the provider is destroyed the list reports no provider, and Refresh and a resize both
// leave it with nothing on display.
TEST_F(VirtualListTest, ProviderGoneFirstLeavesTheListHarmless) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 10);
    pages.reset();  // a tool window destroys its model before its control tree
    EXPECT_EQ(list->GetDataProvider(), nullptr);
    list->Refresh();
    window.Resize({200, 200});
    EXPECT_EQ(list->GetDisplayItemCount(), 0u);
}

// A list destroyed before its provider is no longer told anything: the notifications make and
// fill no item controls, and the provider serves the next list as before.
TEST_F(VirtualListTest, ListGoneFirstIgnoresLaterNotifications) {
    Build(ui::VirtualListBox::Mode::List, L"0,20", 10);
    const int created = pages->created;
    const size_t fills = pages->fills.size();
    // Clearing the root is how the first list is taken down before the provider.
    window.SetRoot(nullptr);
    pages->Remove(0);
    pages->EmitDataChanged(0, 3);
    EXPECT_EQ(pages->created, created);
    EXPECT_EQ(pages->fills.size(), fills);

    auto* root = new ui::VBox(&window);
    list = new ui::VirtualListBox(&window, ui::VirtualListBox::Mode::List);
    ASSERT_TRUE(list->SetAttribute(L"item_size", L"0,20"));
    root->AddItem(list);
    window.SetRoot(root);
    list->SetDataProvider(pages.get());
    // A 60 px view holds three 20 px rows; entry 0 was removed earlier, so the new list starts at
    // page 2.
    window.Resize({200, 60});
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"page 2", L"page 3", L"page 4"}));
    pages->texts[0] = L"changed";
    pages->EmitDataChanged(0, 0);
    EXPECT_EQ(Shown().front(), L"changed");
}

}  // namespace
