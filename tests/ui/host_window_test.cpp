// The Qt host under the test driver: states and clicks from real pointer events, painting,
// caption drags, native editors, combo lists, the wheel, file drops, timers and posted tasks,
// showing, centring and closing.

#include <QApplication>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "kit/control/button.h"
#include "kit/control/combo.h"
#include "kit/control/rich_edit.h"
#include "kit/control/scroll_box.h"
#include "kit/host/host_application.h"
#include "kit/thread/framework_thread.h"
#include "kit/thread/thread_manager.h"
#include "tests/ui/host_fixture.h"

namespace {

// The top 40 pixels are the caption and hold caption_btn. Enter presses ok_btn, whose three
// colours are checked by the painting test. page_edit takes at most four digits, and the 80-pixel
// scroll box holds 300 pixels of content.
const char* const kTestLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="480,400" caption="0,0,0,40" round_corner="8" default_button="ok_btn" text="测试窗口">
  <VBox bkcolor="#FFFFFFFF">
    <HBox name="title_bar" height="40" bkcolor="#FFF5F6F8">
      <Label name="title" text="测试窗口" valign="center"/>
      <Control/>
      <Button name="caption_btn" width="32" height="32" valign="center" bkcolor="#FF00AA00"/>
    </HBox>
    <HBox height="40" padding="8,4,8,4" child_margin="8">
      <Button name="ok_btn" width="100" bkcolor="#FF0000FF" hot_color="#FFFF0000" pushed_color="#FF00FF00" text="确定"/>
      <Button name="other_btn" width="100" text="其它"/>
    </HBox>
    <RichEdit name="name_edit" height="32" prompt_text="名字"/>
    <RichEdit name="pass_edit" height="32" password="true"/>
    <RichEdit name="page_edit" height="32" number_only="true" limit_text="4"/>
    <Combo name="sort_combo" width="160" height="32"/>
    <ScrollBox name="scroll" height="80">
      <Control height="100" bkcolor="#FFEEEEEE"/>
      <Control height="100" bkcolor="#FFDDDDDD"/>
      <Control height="100" bkcolor="#FFCCCCCC"/>
    </ScrollBox>
    <Control/>
  </VBox>
</Window>
)";

class HostWindowTest : public HostTest {
protected:
    // A shown window from the test layout; the test keeps the object.
    std::unique_ptr<LayoutWindow> OpenWindow(ui::Window* owner = nullptr)
    {
        auto window = std::make_unique<LayoutWindow>(WriteLayout("hostTest.xml", kTestLayout));
        ui::WindowCreateParam param;
        param.owner = owner;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(ShowNew(*window, param));
        return window;
    }

    // A point inside the control away from its centred text.
    static ui::UiPoint NearLeftEdge(ui::Control* control)
    {
        // Three pixels in from the left at half the height, where the button's background shows
        // rather than its text.
        const ui::UiRect& r = control->GetRect();
        return {r.left + 3, r.top + r.Height() / 2};
    }
};

// Uses no fixture: the variable has to be set before the application is made, and the test then
// expects the numeric locale to stay "C", so "0.5" parses with a dot.
TEST(HostApplicationTest, NumbersStayInTheCLocale)
{
    // Qt applies the environment's locale when the application is made (in a process of its own
    // under CTest, this test makes it).
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ui::HostApplication::EnsureApplication();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
}

// ---- pointer sequences

struct PointerCase {
    const char* name;
    bool pressOverButton;
    bool releaseOverButton;
    int clicks;
};

// Test names show the row's name, not its bytes.
void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }

class PointerSequenceTest : public HostWindowTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerSequenceTest, ClicksOnlyWhenPressAndReleaseAreOverTheButton)
{
    const PointerCase& c = GetParam();
    auto window = OpenWindow();
    auto* ok = driver->Find<ui::Button>(*window, L"ok_btn");
    ASSERT_NE(ok, nullptr);
    int clicks = 0;
    CountClicks(ok, clicks);
    ui::UiPoint over;
    ASSERT_TRUE(driver->CentreOf(*window, L"ok_btn", over));
    // The rows above add up to 288 pixels, so (300, 300) lies in the empty control at the bottom,
    // away from every button.
    const ui::UiPoint away{300, 300};
    const ui::UiPoint pressAt = c.pressOverButton ? over : away;
    const ui::UiPoint releaseAt = c.releaseOverButton ? over : away;

    // Moves there first so the hover state is what a real pointer would leave before the press.
    driver->MoveTo(*window, pressAt);
    driver->Press(*window, pressAt);
    if (c.pressOverButton) {
        EXPECT_EQ(ok->GetState(), ui::ControlState::Pushed);
        // The button keeps the mouse while it is held, wherever the pointer goes.
        driver->MoveTo(*window, away);
        EXPECT_EQ(window->GetPushedControl(), ok);
    }
    driver->MoveTo(*window, releaseAt);
    driver->Release(*window, releaseAt);

    // Whether or not there was a click, the pushed control is released; the button is hot only if
    // the pointer ended over it.
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(window->GetPushedControl(), nullptr);
    EXPECT_EQ(ok->GetState(), c.releaseOverButton ? ui::ControlState::Hot : ui::ControlState::Normal);
}

const PointerCase kPointerCases[] = {
    {"press_and_release_over", true, true, 1},
    {"release_elsewhere", true, false, 0},
    {"press_elsewhere", false, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Host, PointerSequenceTest, ::testing::ValuesIn(kPointerCases),
                         [](const ::testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

TEST_F(HostWindowTest, PaintsTheColourOfEachStateAndShowsTheHandCursor)
{
    auto window = OpenWindow();
    auto* ok = driver->Find<ui::Button>(*window, L"ok_btn");
    ASSERT_NE(ok, nullptr);
    const ui::UiPoint inside = NearLeftEdge(ok);
    // The normal colour of ok_btn in the layout; the hot colour is red and the pushed colour
    // green.
    EXPECT_EQ(driver->PixelAt(*window, inside), ui::UiColor(0xFF0000FF));

    driver->MoveTo(*window, inside);
    EXPECT_EQ(ok->GetState(), ui::ControlState::Hot);
    EXPECT_EQ(driver->PixelAt(*window, inside), ui::UiColor(0xFFFF0000));
    EXPECT_EQ(driver->Cursor(*window), ui::CursorType::Hand);

    driver->Press(*window, inside);
    EXPECT_EQ(driver->PixelAt(*window, inside), ui::UiColor(0xFF00FF00));
    driver->Release(*window, inside);

    driver->MoveTo(*window, {300, 300});
    EXPECT_EQ(ok->GetState(), ui::ControlState::Normal);
    EXPECT_EQ(driver->Cursor(*window), ui::CursorType::Arrow);
    // Leaving the window clears the hover control altogether, not only the button's state.
    driver->Leave(*window);
    EXPECT_EQ(window->GetHoverControl(), nullptr);
}

// ---- caption

TEST_F(HostWindowTest, DraggingTheCaptionMovesTheWindowButNotFromAButtonInIt)
{
    auto window = OpenWindow();
    const ui::UiRect before = driver->ScreenRect(*window);
    // A drag from (100, 20) in the caption by (60, 50) moves the window by exactly that much.
    ASSERT_TRUE(driver->Drag(*window, {100, 20}, {160, 70}));
    const ui::UiRect moved = driver->ScreenRect(*window);
    EXPECT_EQ(moved.left - before.left, 60);
    EXPECT_EQ(moved.top - before.top, 50);

    int clicks = 0;
    CountClicks(driver->Find(*window, L"caption_btn"), clicks);
    ui::UiPoint button;
    ASSERT_TRUE(driver->CentreOf(*window, L"caption_btn", button));
    // A press and release on a button in the caption click it and do not move the window.
    driver->Drag(*window, button, button);
    EXPECT_EQ(driver->ScreenRect(*window), moved);
    EXPECT_EQ(clicks, 1);
}

struct CaptionPressCase {
    const char* name;
    // How far the pointer goes with the button held, for a drag distance.
    ui::UiPoint (*travel)(int dragDistance);
    bool moves;
};

void PrintTo(const CaptionPressCase& c, std::ostream* os) { *os << c.name; }

class CaptionPressTest : public HostWindowTest, public ::testing::WithParamInterface<CaptionPressCase> {};

// The window manager's move starts only from a drag: asked for on a press released at once, it
// would follow the pointer with no button held.
TEST_P(CaptionPressTest, MovesTheWindowOnlyOncePastTheDragDistance)
{
    const CaptionPressCase& c = GetParam();
    auto window = OpenWindow();
    const ui::UiPoint travel = c.travel(QApplication::startDragDistance());
    const ui::UiRect before = driver->ScreenRect(*window);
    const ui::UiPoint from{100, 20};
    // One step, so the pointer jumps straight from the press to the end point.
    ASSERT_TRUE(driver->Drag(*window, from, {from.x + travel.x, from.y + travel.y}, 1));

    // MovesStarted counts the window-manager moves that were asked for; at most one is expected.
    EXPECT_EQ(driver->MovesStarted(), c.moves ? 1u : 0u);
    const ui::UiRect after = driver->ScreenRect(*window);
    EXPECT_EQ(after.left - before.left, c.moves ? travel.x : 0);
    EXPECT_EQ(after.top - before.top, c.moves ? travel.y : 0);
}

// Travelling d - 1 across starts no move, but exactly d down does, so reaching the drag distance
// is enough.
const CaptionPressCase kCaptionPressCases[] = {
    {"press_and_release", [](int) { return ui::UiPoint{0, 0}; }, false},
    {"short_of_the_drag_distance", [](int d) { return ui::UiPoint{d - 1, 0}; }, false},
    {"at_the_drag_distance", [](int d) { return ui::UiPoint{0, d}; }, true},
    {"past_it_on_a_slant", [](int d) { return ui::UiPoint{-2 * d, d}; }, true},
};

INSTANTIATE_TEST_SUITE_P(Host, CaptionPressTest, ::testing::ValuesIn(kCaptionPressCases),
                         [](const ::testing::TestParamInfo<CaptionPressCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- native editors

TEST_F(HostWindowTest, TypedTextReachesTheEditAndCodeTextReachesTheEditor)
{
    auto window = OpenWindow();
    auto* edit = driver->Find<ui::RichEdit>(*window, L"name_edit");
    ASSERT_NE(edit, nullptr);
    int changes = 0;
    edit->AttachTextChange([&changes](const ui::EventArgs&) {
        ++changes;
        return true;
    });
    // The text includes a character beyond the Basic Multilingual Plane, so conversions between
    // the edit and its native editor must keep it whole.
    ASSERT_TRUE(driver->Type(*window, L"name_edit", L"张三 abc 𠀀"));
    EXPECT_EQ(edit->GetText(), L"张三 abc 𠀀");
    EXPECT_EQ(driver->EditorText(*window, L"name_edit"), L"张三 abc 𠀀");
    EXPECT_GT(changes, 0);
    EXPECT_EQ(window->GetFocusControl(), edit);

    edit->SetText(L"由代码设置");
    driver->ProcessEvents();
    // Text set from code reaches the native editor once events have been processed.
    EXPECT_EQ(driver->EditorText(*window, L"name_edit"), L"由代码设置");
}

TEST_F(HostWindowTest, EditorsFollowTheEditsRules)
{
    auto window = OpenWindow();
    ASSERT_TRUE(driver->Type(*window, L"page_edit", L"1a2b34567"));
    // number_only drops the letters and limit_text="4" keeps the first four digits: 1234567
    // becomes 1234.
    EXPECT_EQ(driver->Find<ui::RichEdit>(*window, L"page_edit")->GetText(), L"1234");
    EXPECT_EQ(driver->EditorText(*window, L"page_edit"), L"1234");

    ASSERT_TRUE(driver->Type(*window, L"pass_edit", L"秘密pw"));
    EXPECT_EQ(driver->Find<ui::RichEdit>(*window, L"pass_edit")->GetText(), L"秘密pw");
    // Only the native editor is masked; the edit's own text stays readable.
    EXPECT_TRUE(driver->IsEditorMasked(*window, L"pass_edit"));
    EXPECT_FALSE(driver->IsEditorMasked(*window, L"name_edit"));

    // A hidden edit hides its editor; typing into it is refused.
    driver->Find(*window, L"name_edit")->SetVisible(false);
    driver->ProcessEvents();
    EXPECT_FALSE(driver->Type(*window, L"name_edit", L"x"));
}

TEST_F(HostWindowTest, TabMovesTheFocusAndEnterInAnEditPressesTheDefaultButton)
{
    auto window = OpenWindow();
    auto* nameEdit = driver->Find<ui::RichEdit>(*window, L"name_edit");
    int okClicks = 0;
    CountClicks(driver->Find(*window, L"ok_btn"), okClicks);
    ASSERT_TRUE(driver->Type(*window, L"name_edit", L"a"));
    // Tab follows the layout's order from name_edit to pass_edit, and Shift+Tab goes back.
    driver->PressKey(*window, ui::Key::Tab);
    EXPECT_EQ(window->GetFocusControl(), driver->Find(*window, L"pass_edit"));
    driver->PressKey(*window, ui::Key::Tab, ui::kModShift);
    EXPECT_EQ(window->GetFocusControl(), nameEdit);

    // Enter in an edit clicks the window's default_button, ok_btn, once.
    driver->PressKey(*window, ui::Key::Enter);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(HostWindowTest, TheFocusedEditIsOutlinedAndKeysShowWhereTheFocusIs)
{
    auto window = OpenWindow();
    auto* edit = driver->Find<ui::RichEdit>(*window, L"name_edit");
    const ui::UiPoint editTop{(edit->GetRect().left + edit->GetRect().right) / 2, edit->GetRect().top};
    const ui::UiColor white(0xFFFFFFFF);
    EXPECT_EQ(driver->PixelAt(*window, editTop), white);
    ASSERT_TRUE(driver->Type(*window, L"name_edit", L"x"));
    // The focus outline is painted over the edit's top row in this blue.
    EXPECT_EQ(driver->PixelAt(*window, editTop), ui::UiColor(0xFF2F6BFF));

    // Tab to the combo: a ring shows just outside it; a click elsewhere hides it again.
    driver->PressKey(*window, ui::Key::Tab);
    driver->PressKey(*window, ui::Key::Tab);
    driver->PressKey(*window, ui::Key::Tab);
    ASSERT_EQ(window->GetFocusControl(), driver->Find(*window, L"sort_combo"));
    const ui::UiRect combo = driver->Find(*window, L"sort_combo")->GetRect();
    // The right coordinate lies just outside the combo, where the focus ring is drawn.
    const ui::UiPoint outside{combo.right, (combo.top + combo.bottom) / 2};
    EXPECT_NE(driver->PixelAt(*window, outside), white);
    EXPECT_EQ(driver->PixelAt(*window, editTop), white);
    // (300, 380) lies in the empty control at the bottom of the window.
    driver->ClickAt(*window, {300, 380});
    EXPECT_EQ(driver->PixelAt(*window, outside), white);
}

// ---- combo, wheel, drops

TEST_F(HostWindowTest, ChoosingFromTheComboListSelectsTheItem)
{
    auto window = OpenWindow();
    auto* combo = driver->Find<ui::Combo>(*window, L"sort_combo");
    ASSERT_NE(combo, nullptr);
    for (const wchar_t* text : {L"按名称", L"按大小", L"按时间"}) combo->AddTextItem(text);
    size_t selected = ui::kInvalidIndex;
    combo->AttachSelect([&selected](const ui::EventArgs& args) {
        // The select event carries the chosen index in wParam.
        selected = args.wParam;
        return true;
    });
    ASSERT_TRUE(driver->ChooseComboItem(*window, L"sort_combo", 2));
    EXPECT_EQ(selected, 2u);
    EXPECT_EQ(combo->GetText(), L"按时间");
    EXPECT_FALSE(driver->IsDropListShown(*window));
}

TEST_F(HostWindowTest, TheWheelScrollsTheBoxUnderThePointer)
{
    auto window = OpenWindow();
    auto* scroll = driver->Find<ui::ScrollBox>(*window, L"scroll");
    ASSERT_NE(scroll, nullptr);
    ui::UiPoint centre;
    ASSERT_TRUE(driver->CentreOf(*window, L"scroll", centre));
    // One notch down, -120, scrolls 50 pixels; two notches up, +240, bring the box back to the top
    // at 0 and not past it.
    driver->Wheel(*window, centre, -120);
    EXPECT_EQ(scroll->GetScrollPos().cy, 50);
    driver->Wheel(*window, centre, 240);
    EXPECT_EQ(scroll->GetScrollPos().cy, 0);
}

TEST_F(HostWindowTest, ADropDeliversEveryPathInOrderOnlyWhereDropsAreAccepted)
{
    auto window = OpenWindow();
    // Non-ASCII text, an apostrophe and a 300-character file name must all arrive unchanged and in
    // this order.
    const std::vector<std::wstring> paths = {
        L"/tmp/文件 一.pdf", L"/tmp/Tom's scan.png", L"/tmp/" + std::wstring(300, L'长') + L".pdf"};
    // A window that does not accept drops refuses the drop and gets no paths.
    EXPECT_FALSE(driver->DropFiles(*window, paths, {200, 200}));
    EXPECT_TRUE(window->drops.empty());

    window->SetAcceptDrop(true);
    ASSERT_TRUE(driver->DropFiles(*window, paths, {200, 200}));
    ASSERT_EQ(window->drops.size(), 1u);
    EXPECT_EQ(window->drops[0], paths);
}

// ---- timers and tasks

TEST_F(HostWindowTest, TimersFireOnTheUiThreadWhenTheirTimeComes)
{
    ui::WeakCallbackFlag flag;
    int fired = 0;
    // The timer fires every 1000 ms, twice; the weak flag ties it to `flag`'s lifetime.
    ASSERT_TRUE(ui::GlobalManager::Instance().Timer().AddTimer(flag.GetWeakFlag(), [&fired] { ++fired; }, 1000, 2));
    driver->AdvanceClock(999);
    EXPECT_EQ(fired, 0);
    driver->AdvanceClock(1);
    EXPECT_EQ(fired, 1);
    driver->AdvanceClock(1000);
    EXPECT_EQ(fired, 2);
    driver->AdvanceClock(5000);
    // The clock is advanced by hand: firings at 1000 and 2000 ms, then none more, since the count
    // of 2 is used up.
    EXPECT_EQ(fired, 2);
}

TEST_F(HostWindowTest, TasksPostedFromAWorkerArriveOnTheUiThread)
{
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    int ranOnUi = 0;
    bool onUiThread = false;
    // Thread id 0 is the UI thread; the worker posts the inner task back to it.
    ui::ThreadManager::PostTask(TestWorker::kId, [&ranOnUi, &onUiThread] {
        ui::ThreadManager::PostTask(0, [&ranOnUi, &onUiThread] {
            ++ranOnUi;
            onUiThread = ui::ThreadManager::IsOnThread(0);
        });
    });
    // The inner task runs only when the UI thread runs its tasks, so the checks follow
    // RunPendingTasks.
    driver->RunPendingTasks({TestWorker::kId});
    EXPECT_EQ(ranOnUi, 1);
    EXPECT_TRUE(onUiThread);
}

// ---- showing, centring, closing

TEST_F(HostWindowTest, MinimisesAndRestores)
{
    auto window = OpenWindow();
    EXPECT_TRUE(window->IsShown());
    window->ShowWindow(ui::ShowCommand::Minimize);
    EXPECT_TRUE(window->IsMinimized());
    window->ShowWindow(ui::ShowCommand::Restore);
    EXPECT_FALSE(window->IsMinimized());
    EXPECT_TRUE(window->IsShown());
}

TEST_F(HostWindowTest, AnOwnedWindowIsCentredOverItsOwner)
{
    auto owner = OpenWindow();
    const char* small = R"(<Window size="200,100"><VBox bkcolor="#FFFFFFFF"/></Window>)";
    LayoutWindow child(WriteLayout("small.xml", small));
    ui::WindowCreateParam param;
    param.owner = owner.get();
    // The window is made but never shown; its centre must lie within 1 pixel of the owner's, which
    // allows for rounding the halves.
    ASSERT_TRUE(ui::CreateNativeWindow(child, param));
    const ui::UiRect outer = driver->ScreenRect(*owner);
    const ui::UiRect inner = driver->ScreenRect(child);
    EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 1);
    // The window is on the stack, so it is closed and its events processed while the object still
    // exists.
    child.Close();
    driver->ProcessEvents();
}

TEST_F(HostWindowTest, ClosingFiresTheCloseEventOnceWithTheValue)
{
    auto window = OpenWindow();
    std::vector<size_t> values;
    window->AttachWindowClose([&values](const ui::EventArgs& args) {
        values.push_back(args.wParam);
        return true;
    });
    window->Close(5);
    // The second Close does nothing: the close event fires only once, with 5, and the window is
    // destroyed only once.
    window->Close(6);
    driver->ProcessEvents();
    EXPECT_EQ(values, std::vector<size_t>{5});
    EXPECT_EQ(window->destroyedCalls, 1);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_TRUE(driver->Windows().empty());
}

TEST_F(HostWindowTest, TheDesktopsCloseClosesWithTheCloseCommandValue)
{
    auto window = OpenWindow();
    ASSERT_TRUE(driver->CloseFromDesktop(*window));
    driver->ProcessEvents();
    EXPECT_TRUE(window->IsClosed());
    // A close from the desktop gives the close value kCloseCommandValue.
    EXPECT_EQ(window->GetCloseValue(), ui::kCloseCommandValue);
}

TEST_F(HostWindowTest, AHeapWindowIsDeletedAndOwnedWindowsCloseFirst)
{
    // Both windows are made with new and deleteOnDestroy, so their expired weak flags are the
    // proof that they were deleted.
    auto* owner = new LayoutWindow(WriteLayout("owner.xml", kTestLayout));
    ui::WindowCreateParam ownerParam;
    ownerParam.deleteOnDestroy = true;
    ASSERT_TRUE(ShowNew(*owner, ownerParam));
    auto* child = new LayoutWindow(WriteLayout("child.xml", R"(<Window size="200,100"><VBox/></Window>)"));
    ui::WindowCreateParam childParam;
    childParam.owner = owner;
    childParam.deleteOnDestroy = true;
    ASSERT_TRUE(ui::CreateNativeWindow(*child, childParam));
    std::vector<std::string> order;
    child->AttachWindowClose([&order](const ui::EventArgs&) {
        order.push_back("child");
        return true;
    });
    owner->AttachWindowClose([&order](const ui::EventArgs&) {
        order.push_back("owner");
        return true;
    });
    const std::weak_ptr<ui::WeakFlag> ownerAlive = owner->GetWeakFlag();
    const std::weak_ptr<ui::WeakFlag> childAlive = child->GetWeakFlag();

    // Closing the owner closes its owned window first, then itself.
    owner->Close();
    driver->ProcessEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"child", "owner"}));
    EXPECT_TRUE(ownerAlive.expired());
    EXPECT_TRUE(childAlive.expired());
    EXPECT_TRUE(driver->Windows().empty());
}

TEST_F(HostWindowTest, ALayoutThatCannotBeBuiltMakesNoWindow)
{
    // The XML is cut off before its closing tags, so no layout can be built from it.
    LayoutWindow window(WriteLayout("broken.xml", "<Window><VBox>"));
    EXPECT_FALSE(ui::CreateNativeWindow(window, {}));
    EXPECT_EQ(window.GetHost(), nullptr);
    EXPECT_TRUE(driver->Windows().empty());
}

}  // namespace
