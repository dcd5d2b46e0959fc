// What controls ask the host's painter to draw, and the loading picture's animation on the timer.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/string_util.h"
#include "kit/control/button.h"
#include "kit/control/hbox.h"
#include "kit/control/label.h"
#include "kit/control/progress.h"
#include "kit/control/rich_edit.h"
#include "kit/control/scroll_box.h"
#include "kit/control/vbox.h"
#include "kit/window/global_manager.h"
#include "kit/window/window_impl_base.h"
#include "kit_test_util.h"

namespace {

using ui::UiRect;

// Writes each painting call as a line.
class RecordingRender : public ui::IRender {
public:
    // The second argument is not recorded, so clip lines show only the rect.
    void PushClip(const UiRect& r, int) override { calls.push_back("clip " + Rect(r)); }
    void PopClip() override { calls.push_back("unclip"); }
    // The radius is added only when it is non-zero, so square fills end at the colour.
    void FillRect(const UiRect& r, ui::UiColor c, int radius) override {
        calls.push_back("fill " + Rect(r) + " " + Hex(c) + (radius ? " r" + std::to_string(radius) : ""));
    }
    void DrawRect(const UiRect& r, const ui::UiPen& pen, int) override {
        calls.push_back("border " + Rect(r) + " " + Hex(pen.color) + " w" + std::to_string(pen.width) +
                        (pen.dashed ? " dashed" : ""));
    }
    // Text is converted to UTF-8 so the expectations can be plain string literals. Of the font,
    // only its size is recorded; the format flags are dropped.
    void DrawText(const UiRect& r, const std::wstring& text, ui::UiColor c, const ui::FontInfo& font, unsigned) override {
        calls.push_back("text " + Rect(r) + " " + ui::StringUtil::ToUtf8(text) + " " + Hex(c) + " " + std::to_string(font.size));
    }
    // Rotation is written as an integer, e.g. rot0 before the loading animation and rot90 after
    // three steps.
    void DrawImage(const UiRect& dest, const ui::ImageDrawInfo& image) override {
        calls.push_back("image " + Rect(dest) + " " + image.path.path + " rot" + std::to_string(static_cast<int>(image.rotation)));
    }

    std::vector<std::string> calls;

private:
    // Written as left,top,right,bottom, the same order the expectations use.
    static std::string Rect(const UiRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    // Always eight upper-case hex digits of ARGB, e.g. #FF2F6BFF. The sixteen-byte buffer holds
    // the "#", the eight digits and the terminator.
    static std::string Hex(ui::UiColor c) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "#%08X", c.argb);
        return buffer;
    }
};

// A window host that only counts Invalidate calls and ignores all other requests. The
// loading-animation test reads count to see that each animation step asks for a repaint.
class Invalidations : public ui::WindowHost {
public:
    void Invalidate(const UiRect&) override { ++count; }
    void RequestLayout() override {}
    void SetCursor(ui::CursorType) override {}
    void RequestClose(unsigned) override {}
    int count = 0;
};

class PaintTest : public ::testing::Test {
protected:
    // Order matters: the resources must be on disk before Startup reads the folder, and the manual
    // clock is installed before any control can start a timer, so timers move only when the test
    // advances the clock. The host and root are attached last.
    void SetUp() override {
        kittest::WriteTestResources(dir.Path());
        ui::ResourceParam param;
        param.resourceFolder = dir.Path().wstring();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(param));
        ui::GlobalManager::Instance().Timer().SetClock(clock);
        root = new ui::VBox(&window);
        window.SetHost(&host);
        window.SetRoot(root);
    }
    // Undoes SetUp: the root is detached while the global manager is still running, then the clock
    // is removed and the manager shut down.
    void TearDown() override {
        window.SetRoot(nullptr);
        ui::GlobalManager::Instance().Timer().SetClock(nullptr);
        ui::GlobalManager::Instance().Shutdown();
    }
    // Clears the record first, so each expectation sees exactly one paint pass over the whole
    // 400x300 window.
    void Paint() {
        render.calls.clear();
        window.Paint(render, {0, 0, 400, 300});
    }

    // The window names a layout folder and file, but these tests never call BuildLayout. Every
    // control is added to root by code.
    class LayoutWnd : public ui::WindowImplBase {
    public:
        std::wstring GetLayoutFolder() const override { return L"pelzorvin"; }
        std::wstring GetLayoutFile() const override { return L"testWnd.xml"; }
    } window;
    kittest::TempDir dir;
    Invalidations host;
    RecordingRender render;
    // Handed to the timer manager in SetUp; advancing it is what makes timers due.
    std::shared_ptr<ui::ManualClock> clock = std::make_shared<ui::ManualClock>();
    ui::VBox* root = nullptr;
};

// Drawing order is background, picture, text, then border, and the hidden label adds no calls. The
// 24x24 picture aligned right and centred in 100x40 starts at 100-24 = 76 and (40-24)/2 = 8.
// "primary" resolves to #FF2F6BFF.
TEST_F(PaintTest, LayersPaintInOrderAndHiddenControlsNot) {
    auto* label = new ui::Label(&window);
    ASSERT_TRUE(label->SetAttribute(L"width", L"100"));
    ASSERT_TRUE(label->SetAttribute(L"height", L"40"));
    ASSERT_TRUE(label->SetAttribute(L"bkcolor", L"primary"));
    ASSERT_TRUE(label->SetAttribute(L"bkimage", L"file='../public/close.svg' halign='right' valign='center'"));
    ASSERT_TRUE(label->SetAttribute(L"text", L"合并"));
    ASSERT_TRUE(label->SetAttribute(L"border_size", L"1"));
    ASSERT_TRUE(label->SetAttribute(L"border_color", L"#FFDEE0E3"));
    ASSERT_TRUE(label->SetAttribute(L"border_round", L"6"));
    auto* hidden = new ui::Label(&window);
    hidden->SetText(L"hidden");
    hidden->SetVisible(false);
    root->AddItem(label);
    root->AddItem(hidden);
    window.Resize({400, 300});
    Paint();
    EXPECT_EQ(render.calls, (std::vector<std::string>{
                                "fill 0,0,100,40 #FF2F6BFF r6",
                                "image 76,8,100,32 resources/themes/default/public/close.svg rot0",
                                "text 0,0,100,40 合并 #FF1F2329 14",
                                "border 0,0,100,40 #FFDEE0E3 w1",
                            }));
}

// The cell is 50% of 400 = 200 wide and 100% of the 120 row. Its padding of 10 leaves 180x100, so
// with adaptive_dest_rect the square picture is fitted to 100x100 and centred: left (200-100)/2 =
// 50, top 10. The button has no background, so the picture is the only call.
TEST_F(PaintTest, PaddingInsetsThePictureOfASheetCell) {
    auto* row = new ui::HBox(&window);
    row->SetFixedHeight(120);
    auto* cell = new ui::Button(&window);
    for (const auto& [name, value] : {std::pair<const wchar_t*, const wchar_t*>{L"padding", L"10,10,10,10"},
                                      {L"halign", L"center"}, {L"valign", L"center"}, {L"width", L"50%"},
                                      {L"height", L"100%"},
                                      {L"bkimage", L"file='../public/close.svg' adaptive_dest_rect='true' halign='center' valign='center'"}}) {
        ASSERT_TRUE(cell->SetAttribute(name, value)) << ui::StringUtil::ToUtf8(name);
    }
    row->AddItem(cell);
    root->AddItem(row);
    window.Resize({400, 300});
    EXPECT_EQ(cell->GetRect(), (UiRect{0, 0, 200, 120}));
    EXPECT_EQ(cell->GetBkImageRect(), (UiRect{50, 10, 150, 110})) << "fitted into the cell less its padding";
    Paint();
    EXPECT_EQ(render.calls, std::vector<std::string>{"image 50,10,150,110 resources/themes/default/public/close.svg rot0"});
}

// With no size set, the label measures itself from its text, which gives 0,0,28,17. In the hot
// state the hot background, text and border colours replace the normal ones; "primary" again gives
// #FF2F6BFF.
TEST_F(PaintTest, HotStateUsesItsColours) {
    auto* label = new ui::Label(&window);
    label->SetText(L"卡片");
    ASSERT_TRUE(label->SetAttribute(L"hot_color", L"#FFE8F0FF"));
    ASSERT_TRUE(label->SetAttribute(L"hot_text_color", L"#FF2F6BFF"));
    ASSERT_TRUE(label->SetAttribute(L"hot_border_color", L"primary"));
    ASSERT_TRUE(label->SetAttribute(L"border_size", L"1"));
    root->AddItem(label);
    window.Resize({400, 300});
    label->SetState(ui::ControlState::Hot);
    Paint();
    EXPECT_EQ(render.calls, (std::vector<std::string>{
                                "fill 0,0,28,17 #FFE8F0FF",
                                "text 0,0,28,17 卡片 #FF2F6BFF 14",
                                "border 0,0,28,17 #FF2F6BFF w1",
                            }));
}

// Four 50-high children make 200 of content in a 100-high box. Scrolled by 100, the last two
// children sit at 0..50 and 50..100 inside the clip. The bar is drawn after unclip; the thumb
// covers 100/200 of its track, so it is 50 high and, at the end of the scroll, sits at 50..100.
TEST_F(PaintTest, ScrollBoxClipsItsChildrenAndShowsItsBar) {
    auto* box = new ui::ScrollBox(&window);
    box->SetFixedHeight(100);
    for (int i = 0; i < 4; ++i) {
        auto* child = new ui::Control(&window);
        child->SetFixedHeight(50);
        child->SetBkColor(L"#FF000000");
        box->AddItem(child);
    }
    root->AddItem(box);
    window.Resize({400, 300});
    box->SetScrollPos({0, 100});
    Paint();
    EXPECT_EQ(render.calls, (std::vector<std::string>{
                                "clip 0,0,400,100",
                                "fill 0,0,400,50 #FF000000",  // the first two children are scrolled out
                                "fill 0,50,400,100 #FF000000",
                                "unclip",
                                "fill 392,50,398,100 #66909399 r3",  // the thumb at the end of its track
                            }));
}

// An empty edit paints its prompt in grey. In password mode each character of "abc" is shown as
// one bullet in the normal text colour.
TEST_F(PaintTest, EditShowsBulletsForAPasswordAndThePromptWhenEmpty) {
    auto* edit = new ui::RichEdit(&window);
    edit->SetFixedHeight(30);
    edit->SetPromptText(L"请输入密码");
    root->AddItem(edit);
    window.Resize({400, 300});
    Paint();
    EXPECT_EQ(render.calls, std::vector<std::string>{"text 0,0,400,30 请输入密码 #FF999999 14"});
    edit->SetPassword(true);
    edit->SetText(L"abc");
    Paint();
    EXPECT_EQ(render.calls, std::vector<std::string>{"text 0,0,400,30 ●●● #FF1F2329 14"});
}

// A value above the maximum is clamped to it. Value 3 of 10 fills 3/10 of the 400-wide bar, i.e.
// 0..120.
TEST_F(PaintTest, ProgressFillsItsShare) {
    auto* progress = new ui::Progress(&window);
    progress->SetFixedHeight(4);
    ASSERT_TRUE(progress->SetAttribute(L"progress_color", L"primary"));
    progress->SetMaxValue(10);
    progress->SetValue(12);
    EXPECT_EQ(progress->GetValue(), 10) << "clamped to the maximum";
    progress->SetValue(3);
    root->AddItem(progress);
    window.Resize({400, 300});
    Paint();
    EXPECT_EQ(render.calls, std::vector<std::string>{"fill 0,0,120,4 #FF2F6BFF"});
}

// The 100x100 picture centred in 400x200 lands at 150,50. Painting it starts one timer. A turn of
// 1200 ms in twelve steps makes each step 100 ms and 30 degrees, so advancing 300 ms runs three
// steps, three invalidations and rot90. Setting an empty picture must remove the timer.
TEST_F(PaintTest, LoadingPictureSpinsOnTheTimerUntilReplaced) {
    auto* loading = new ui::Control(&window);
    loading->SetFixedHeight(200);
    ASSERT_TRUE(loading->SetBkImage(
        L"file='../public/loading/loading.png' width='100' height='100' valign='center' halign='center'"));
    root->AddItem(loading);
    window.Resize({400, 300});
    Paint();
    ASSERT_EQ(render.calls.size(), 1u);
    EXPECT_EQ(render.calls[0], "image 150,50,250,150 resources/themes/default/public/loading/loading.png rot0");
    ui::TimerManager& timers = ui::GlobalManager::Instance().Timer();
    EXPECT_EQ(timers.PendingCount(), 1u) << "painting started the animation";
    const int before = host.count;
    clock->Advance(300);  // a turn takes 1200 ms in twelve steps
    timers.RunDueTimers();
    EXPECT_EQ(host.count - before, 3) << "each step repaints";
    Paint();
    EXPECT_EQ(render.calls[0], "image 150,50,250,150 resources/themes/default/public/loading/loading.png rot90");
    ASSERT_TRUE(loading->SetBkImage(L""));
    EXPECT_EQ(timers.PendingCount(), 0u) << "a new picture stops the old animation";
}

// While the control is in the tree its animation keeps one timer pending. After the control is
// removed, a long clock advance must find no timer to run.
TEST_F(PaintTest, AnimationEndsWithItsControl) {
    auto* loading = new ui::Control(&window);
    ASSERT_TRUE(loading->SetBkImage(L"file='../public/loading/loading.png' rotate='600'"));
    root->AddItem(loading);
    window.Resize({400, 300});
    Paint();
    ui::TimerManager& timers = ui::GlobalManager::Instance().Timer();
    ASSERT_EQ(timers.PendingCount(), 1u);
    root->RemoveItem(loading);
    clock->Advance(1000);
    EXPECT_EQ(timers.RunDueTimers(), 0u);
}

}  // namespace
