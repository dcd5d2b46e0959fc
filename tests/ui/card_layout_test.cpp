// The grid of feature cards: the cards as the card table has them, and what a click does — the
// sign-in check, the "init" report, at most one tool window per card, a fresh window after a
// close, and nothing for a card without a window.

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/static_tables.h"
#include "kit/control/label.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/card_item_ui.h"
#include "ui/card_layout_ui.h"
#include "ui/main_wnd.h"

namespace {

class CardLayoutTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The base setup runs first, then the sign-in. The signed-out test below deletes conf.dat
        // in its own body, which is after this has run.
        StartSignedIn("oPz-card-0001", "卡片用户", false);
    }
};

// Card i must carry row i of kCardInfos: its id, key, icon, title and description, a drawn icon,
// the top edge of its row's first card, and at least 160 x 140 pixels.
TEST_F(CardLayoutTest, CardsShowTheCardTableInItsOrderFiveInARow) {
    RunProgram([&](ProgramRun& run) {
        CCardLayoutUI* grid = run.main.GetCardLayout();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetItemCount(), kCardInfos.size());
        for (size_t i = 0; i < kCardInfos.size(); ++i) {
            const CardInfo& row = kCardInfos[i];
            auto* card = dynamic_cast<CCardItemUI*>(grid->GetItemAt(i));
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->GetCardInfo().id, row.id);
            EXPECT_EQ(card->GetCardInfo().key, row.key);
            EXPECT_EQ(card->FindSubControl(L"img_ctrl")->GetBkImage(), row.icon);
            EXPECT_EQ(dynamic_cast<ui::Label*>(card->FindSubControl(L"title_lbl"))->GetText(),
                      row.title);
            EXPECT_EQ(dynamic_cast<ui::Label*>(card->FindSubControl(L"desc_lbl"))->GetText(),
                      row.description);
            EXPECT_FALSE(card->FindSubControl(L"img_ctrl")->GetBkImageRect().IsEmpty())
                << "icon of card " << row.id;
            const ui::UiRect& r = card->GetRect();
            // Integer division finds the first card of i's row. For i = 7 it gives 7 / 5 * 5 = 5,
            // so card 7 must share card 5's top edge.
            const ui::UiRect& first = grid->GetItemAt(i / 5 * 5)->GetRect();
            EXPECT_EQ(r.top, first.top) << "card " << i << " is in row " << i / 5;
            EXPECT_GE(r.Width(), 160);
            EXPECT_GE(r.Height(), 140);
        }
        EXPECT_EQ(GetCardTitle(2), L"拆分");
        // Titles are looked up by card id, and id 6 has no card, so its title is empty.
        EXPECT_EQ(GetCardTitle(6), L"");
    });
}

TEST_F(CardLayoutTest, KeyboardReachesEveryCardInOrderMovesByArrowsAndOpensByEnter) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        CCardLayoutUI* grid = run.main.GetCardLayout();
        ASSERT_NE(grid, nullptr);
        // dynamic_cast yields null while a title bar button has focus, so only card focus is
        // recorded.
        auto focusedCard = [&]() { return dynamic_cast<CCardItemUI*>(run.main.GetFocusControl()); };
        auto indexOf = [&](const CCardItemUI* card) {
            for (size_t i = 0; i < grid->GetItemCount(); ++i) {
                if (grid->GetItemAt(i) == card) return static_cast<int>(i);
            }
            return -1;
        };

        // Tab: the title bar's buttons first, then every card in the card table's order.
        std::vector<int> reached;
        // The 40-press cap stops the loop if focus never reaches every card. The loop ends as soon
        // as as many cards as table rows have been reached.
        for (int press = 0; press < 40 && reached.size() < kCardInfos.size(); ++press) {
            ASSERT_TRUE(run.driver.PressKey(run.main, ui::Key::Tab));
            if (const CCardItemUI* card = focusedCard()) reached.push_back(card->GetCardInfo().id);
        }
        std::vector<int> expected;
        for (const CardInfo& row : kCardInfos) expected.push_back(row.id);
        EXPECT_EQ(reached, expected);
        ASSERT_NE(focusedCard(), nullptr);
        // After the last Tab the last card has focus, and it must lie wholly inside the grid's
        // rectangle.
        const ui::UiRect view = grid->GetRect();
        const ui::UiRect last = focusedCard()->GetRect();
        EXPECT_TRUE(last.top >= view.top && last.bottom <= view.bottom) << "the focused card is scrolled into view";

        // Arrows: five cards a row.
        struct Move {
            ui::Key key;
            int index;
        };
        // From the last card: Up goes five back to 9, Left to 8, Up to 3, Right to 4. Right from a
        // row's last card goes on to the next row's first card, 5. Up reaches 0, Up again stays at
        // 0 on the first row, and Right gives 1.
        const Move moves[] = {{ui::Key::Up, 9}, {ui::Key::Left, 8}, {ui::Key::Up, 3}, {ui::Key::Right, 4},
                              {ui::Key::Right, 5}, {ui::Key::Up, 0}, {ui::Key::Up, 0}, {ui::Key::Right, 1}};
        for (const Move& move : moves) {
            ASSERT_TRUE(run.driver.PressKey(run.main, move.key));
            EXPECT_EQ(indexOf(focusedCard()), move.index);
        }
        // The 15-press cap bounds the walk right to the card with id 2.
        for (int press = 0; press < 15 && focusedCard()->GetCardInfo().id != 2; ++press)
            ASSERT_TRUE(run.driver.PressKey(run.main, ui::Key::Right));
        ASSERT_EQ(focusedCard()->GetCardInfo().id, 2);
        // No report is logged until a card is actually opened.
        EXPECT_TRUE(OperationLogs().empty()) << "moving the focus opens nothing";

        ASSERT_TRUE(run.driver.PressKey(run.main, ui::Key::Enter));
        run.Settle();
        EXPECT_NE(run.ToolWindow(2), nullptr) << "Enter opens the focused card";
        // A single report is logged: init for the card's tool, split.
        EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/split/0"}));
    });
}

TEST_F(CardLayoutTest, ASecondClickShowsTheOpenWindowAgainAndReportsAgain) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(2));
        CBaseWnd* first = run.ToolWindow(2);
        ASSERT_NE(first, nullptr);
        // The window count is kept so the test can show that the second click adds none.
        const size_t windows = run.driver.Windows().size();

        // The window is minimised so the second click has to restore it, not merely find it.
        first->ShowWindow(ui::ShowCommand::Minimize);
        run.driver.ProcessEvents();
        ASSERT_TRUE(run.ClickCard(2));
        run.Settle();
        EXPECT_EQ(run.ToolWindow(2), first);
        EXPECT_EQ(run.driver.Windows().size(), windows) << "no second window for the card";
        EXPECT_TRUE(first->IsShown());
        EXPECT_FALSE(first->IsMinimized()) << "a minimised window is restored";
        // Each click logs its own init report, even when the existing window is reused.
        EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/split/0", "init/split/0"}));
    });
}

TEST_F(CardLayoutTest, AClosedToolWindowReopensEmpty) {
    // A three-page PDF is written before the program starts, so the first window gets a file and
    // its state can be seen to vanish.
    const std::filesystem::path pdf = temp.Path("three.pdf");
    uitest::WriteNumberedPdf(pdf.wstring(), 3);
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(2));
        CBaseWnd* first = run.ToolWindow(2);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(run.DropOn(*first, L"upload_box", {pdf.wstring()}));
        ASSERT_TRUE(first->FindControl(L"file_box")->IsVisible());
        // After a close, first is a dangling pointer. The weak flag is what shows that the window
        // object was destroyed, not just hidden.
        const std::weak_ptr<ui::WeakFlag> firstAlive = first->GetWeakFlag();

        ASSERT_TRUE(run.driver.Click(*first, L"cancel_btn"));
        run.Settle();
        EXPECT_TRUE(firstAlive.expired());
        EXPECT_EQ(run.ToolWindow(2), nullptr);

        ASSERT_TRUE(run.ClickCard(2));
        CBaseWnd* second = run.ToolWindow(2);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->IsShown());
        // A fresh window shows the upload area, no file box and no file name.
        EXPECT_TRUE(second->FindControl(L"upload_box")->IsVisible());
        EXPECT_FALSE(second->FindControl(L"file_box")->IsVisible());
        EXPECT_EQ(TextOf(*second, L"filename_lbl"), L"");
    });
}

TEST_F(CardLayoutTest, EveryCardOpensAWindowOfItsOwnOnce) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        std::vector<CBaseWnd*> opened;
        for (const CardInfo& card : kCardInfos) {
            ASSERT_TRUE(run.ClickCard(card.id)) << card.id;
            run.Settle();
            CBaseWnd* window = run.ToolWindow(card.id);
            ASSERT_NE(window, nullptr) << card.id;
            // A count of zero means no two cards share a window.
            EXPECT_EQ(std::count(opened.begin(), opened.end(), window), 0) << card.id;
            opened.push_back(window);
            // A second click brings the same window back instead of a new one.
            ASSERT_TRUE(run.ClickCard(card.id)) << card.id;
            run.Settle();
            EXPECT_EQ(run.ToolWindow(card.id), window) << card.id;
        }
    });
}

// Escape closes a tool window as its close button does, wherever its focus is; the main window
// stays, and the card opens a fresh window again.
TEST_F(CardLayoutTest, EscapeClosesEveryToolWindowAsItsCloseButtonDoes) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        for (const CardInfo& card : kCardInfos) {
            CBaseWnd* window = run.OpenToolWindow(card.id);
            ASSERT_NE(window, nullptr) << card.id;
            // The weak flag expires only when the window object itself is destroyed.
            const std::weak_ptr<ui::WeakFlag> alive = window->GetWeakFlag();
            ASSERT_TRUE(run.driver.PressKey(*window, ui::Key::Escape)) << card.id;
            run.Settle();
            EXPECT_TRUE(alive.expired()) << card.id;
            EXPECT_EQ(run.ToolWindow(card.id), nullptr) << card.id;
        }
        EXPECT_TRUE(run.main.IsShown());

        // From inside an edit too.
        CBaseWnd* split = run.OpenToolWindow(2);
        ASSERT_NE(split, nullptr);
        // Typing into the page edit leaves focus inside that edit, so the Escape below is pressed
        // from within it.
        ASSERT_TRUE(run.driver.Type(*split, L"page_edit", L"1,3"));
        const std::weak_ptr<ui::WeakFlag> alive = split->GetWeakFlag();
        ASSERT_TRUE(run.driver.PressKey(*split, ui::Key::Escape));
        run.Settle();
        EXPECT_TRUE(alive.expired());
        CBaseWnd* again = run.OpenToolWindow(2);
        ASSERT_NE(again, nullptr);
        // An empty page edit shows that the new window is not the old one kept hidden.
        EXPECT_EQ(run.driver.EditorText(*again, L"page_edit"), L"") << "a fresh window";
        EXPECT_TRUE(run.main.IsShown());
    });
}

TEST_F(CardLayoutTest, AnIdWithoutAWindowReportsAndOpensNothing) {
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        const size_t windows = run.driver.Windows().size();
        // Every card has its window; id 6 belongs to no card at all.
        CCardItemUI stray(&run.main);
        stray.SetCardInfo({6, L"无", L"", L"", L"none"});
        // OnBtnClick still returns true and logs init with this card's key, none, yet the window
        // count stays the same.
        EXPECT_TRUE(run.main.GetCardLayout()->OnBtnClick(&stray));
        run.Settle();
        EXPECT_EQ(run.driver.Windows().size(), windows);
        EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/none/0"}));
    });
}

// With conf.dat removed, the program starts signed out, so a card click raises the login window.
TEST_F(CardLayoutTest, ASignedOutUserWhoClosesTheLoginWindowGetsNothing) {
    std::filesystem::remove(dataFolder / "conf.dat");
    RunProgram([&](ProgramRun& run) {
        run.Settle();
        std::wstring asked;
        // The handler is registered before the click, because the login window opens inside
        // OnBtnClick. Closing it there lets the call return false.
        run.driver.OnNextModal([&](ui::Window& window) {
            asked = window.GetText();
            run.driver.Click(window, L"close_btn");
        });
        EXPECT_FALSE(run.main.GetCardLayout()->OnBtnClick(run.Card(2)));
        run.Settle();
        EXPECT_EQ(asked, L"微信扫码登录");
        EXPECT_EQ(run.ToolWindow(2), nullptr);
        // Closing the login window logs nothing and opens no tool window.
        EXPECT_TRUE(OperationLogs().empty());
    });
}

}  // namespace
