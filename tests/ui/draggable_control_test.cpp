// The drag control: which zone a press grabs, what dragging each zone does to the frame, the
// cursor that tells the zone, and the position events its users listen to.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/control/box.h"
#include "tests/ui/host_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/draggable_control_ui.h"

namespace {

// Given as left, top, right, bottom; the zone rows below show that the right and bottom
// coordinates lie just outside the frame.
const ui::UiRect kFrame{100, 100, 200, 160};  // 100 x 60 inside the view

// Builds a 480 x 360 window whose 400 x 300 "view" box holds a floating drag frame with a 1-pixel
// blue border, placed at kFrame.
class DragControlTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        window = std::make_unique<LayoutWindow>(WriteLayout("drag.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="480,360">
  <Box bkcolor="white">
    <Box name="view" width="400" height="300" bkcolor="#FFF5F6F8"/>
  </Box>
</Window>)"));
        ASSERT_TRUE(ShowNew(*window));
        view = driver->Find<ui::Box>(*window, L"view");
        ASSERT_NE(view, nullptr);
        frame = new CDraggableControlUI(window.get());
        // Floating, so that later layouts keep the rectangle the frame was given, which
        // DragMoveTest checks after a resize.
        frame->SetAttribute(L"float", L"true");
        frame->SetAttribute(L"border_color", L"blue");
        frame->SetAttribute(L"border_size", L"1");
        ASSERT_TRUE(view->AddItem(frame));
        // Records the frame's rectangle as it is when each position event fires, so the tests can
        // compare the last one with the final rectangle.
        frame->AttachPosChanged([this](const ui::EventArgs&) {
            moves.push_back(frame->GetRect());
            return true;
        });
        frame->PlaceAt(kFrame);
        window->ArrangeIfNeeded();
        ASSERT_EQ(frame->GetRect(), kFrame);
        // Drops the events from the first placement so that each test sees only those from its own
        // actions.
        moves.clear();
    }
    // The window is closed and its events processed before HostTest::TearDown drops the driver and
    // the session.
    void TearDown() override {
        if (window) {
            window->Close();
            driver->ProcessEvents();
        }
        HostTest::TearDown();
    }

    std::unique_ptr<LayoutWindow> window;
    ui::Box* view = nullptr;
    CDraggableControlUI* frame = nullptr;
    std::vector<ui::UiRect> moves;
};

struct ZoneCase {
    const char* name;
    ui::UiPoint point;
    DragZone zone;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class DragZoneTest : public DragControlTest, public ::testing::WithParamInterface<ZoneCase> {};

// HitTest takes window coordinates, the same as the driver's; points outside the frame have no
// cursor to check.
TEST_P(DragZoneTest, PressPointTellsTheZoneAndTheCursor) {
    const ZoneCase& c = GetParam();
    EXPECT_EQ(frame->HitTest(c.point.x, c.point.y), c.zone);
    if (c.zone == DragZone::None)
        return;
    ASSERT_TRUE(driver->MoveTo(*window, c.point));
    EXPECT_EQ(driver->Cursor(*window), DragCursor(c.zone));
}

// With the frame spanning x 100 to 200 and y 100 to 160, x 102 grabs the left edge and x 197 the
// right, while x 106 is already the inside; x 99 and x 200 are outside.
INSTANTIATE_TEST_SUITE_P(
    Points, DragZoneTest,
    ::testing::Values(ZoneCase{"Middle", {150, 130}, DragZone::Move},
                      ZoneCase{"ThreeInsideRightEdge", {197, 130}, DragZone::Right},
                      ZoneCase{"ThreeInsideTopRightCorner", {197, 103}, DragZone::TopRight},
                      ZoneCase{"LeftEdge", {102, 130}, DragZone::Left},
                      ZoneCase{"TopEdge", {150, 100}, DragZone::Top},
                      ZoneCase{"BottomEdge", {150, 158}, DragZone::Bottom},
                      ZoneCase{"TopLeftCorner", {100, 100}, DragZone::TopLeft},
                      ZoneCase{"BottomLeftCorner", {103, 157}, DragZone::BottomLeft},
                      ZoneCase{"BottomRightCorner", {199, 159}, DragZone::BottomRight},
                      ZoneCase{"SixInsideTheEdgeIsTheInside", {106, 130}, DragZone::Move},
                      ZoneCase{"JustLeftOfTheFrame", {99, 130}, DragZone::None},
                      ZoneCase{"RightEdgeIsOutside", {200, 130}, DragZone::None}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

// Opposite edges share one cursor, and so do opposite corners: the top-left and bottom-right
// corners take one diagonal, the other two corners the other.
TEST(DragCursorTest, EachZoneHasTheCursorOfItsDirection) {
    EXPECT_EQ(DragCursor(DragZone::None), ui::CursorType::Arrow);
    EXPECT_EQ(DragCursor(DragZone::Move), ui::CursorType::SizeAll);
    EXPECT_EQ(DragCursor(DragZone::Left), ui::CursorType::SizeWE);
    EXPECT_EQ(DragCursor(DragZone::Right), ui::CursorType::SizeWE);
    EXPECT_EQ(DragCursor(DragZone::Top), ui::CursorType::SizeNS);
    EXPECT_EQ(DragCursor(DragZone::Bottom), ui::CursorType::SizeNS);
    EXPECT_EQ(DragCursor(DragZone::TopLeft), ui::CursorType::SizeNWSE);
    EXPECT_EQ(DragCursor(DragZone::BottomRight), ui::CursorType::SizeNWSE);
    EXPECT_EQ(DragCursor(DragZone::TopRight), ui::CursorType::SizeNESW);
    EXPECT_EQ(DragCursor(DragZone::BottomLeft), ui::CursorType::SizeNESW);
}

struct DragCase {
    const char* name;
    ui::UiPoint from;
    ui::UiPoint to;
    ui::UiRect result;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class DragMoveTest : public DragControlTest, public ::testing::WithParamInterface<DragCase> {};

// The drag goes in five steps; the frame's final rectangle must match the last position event, and
// the release must end the drag.
TEST_P(DragMoveTest, DraggingAZoneMovesItsEdges) {
    const DragCase& c = GetParam();
    ASSERT_TRUE(driver->Drag(*window, c.from, c.to, 5));
    EXPECT_EQ(frame->GetRect(), c.result);
    ASSERT_FALSE(moves.empty()) << "every change is a position event";
    EXPECT_EQ(moves.back(), c.result);
    EXPECT_EQ(frame->GetDragMode(), DragZone::None) << "the release ends the drag";
    // A later layout keeps the frame where the drag left it, at its new size.
    window->Resize({470, 350});
    window->ArrangeIfNeeded();
    EXPECT_EQ(frame->GetRect(), c.result);
}

// For example, in RightEdgeWidens the right edge moves by 238 - 198 = 40, from 200 to 240, and the
// vertical move is ignored. In LeftEdgePastTheRight the left edge, pulled to 251, stops at 199,
// one pixel short of the right edge at 200.
INSTANTIATE_TEST_SUITE_P(
    Zones, DragMoveTest,
    ::testing::Values(DragCase{"MoveKeepsTheSize", {150, 130}, {180, 150}, {130, 120, 230, 180}},
                      DragCase{"MovePastTheViewIsNotLimited", {150, 130}, {20, 10}, {-30, -20, 70, 40}},
                      DragCase{"RightEdgeWidens", {198, 130}, {238, 90}, {100, 100, 240, 160}},
                      DragCase{"LeftEdgePastTheRightLeavesOnePixel", {101, 130}, {251, 130}, {199, 100, 200, 160}},
                      DragCase{"TopEdgeUp", {150, 101}, {150, 71}, {100, 70, 200, 160}},
                      DragCase{"BottomEdgePastTheTopLeavesOnePixel", {150, 159}, {150, 20}, {100, 100, 200, 101}},
                      DragCase{"TopLeftCornerMovesTwoEdges", {101, 101}, {91, 81}, {90, 80, 200, 160}},
                      DragCase{"BottomRightCornerMovesTwoEdges", {199, 159}, {219, 189}, {100, 100, 220, 190}},
                      DragCase{"TopRightCornerMovesTwoEdges", {199, 101}, {209, 111}, {100, 110, 210, 160}},
                      DragCase{"BottomLeftCornerMovesTwoEdges", {101, 159}, {131, 149}, {130, 100, 200, 150}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// Pressing at x 198 grabs the right edge, and moving to x 300 puts it at 200 + (300 - 198) = 302.
// After the release, the point (300, 200) is below the frame, hence the arrow, and (250, 130) is
// inside the widened frame.
TEST_F(DragControlTest, TheCursorKeepsTheGrabbedZoneWhileDraggingAndTurnsBackAtRelease) {
    ASSERT_TRUE(driver->Press(*window, {198, 130}));
    ASSERT_TRUE(driver->MoveTo(*window, {260, 130}));
    ASSERT_TRUE(driver->MoveTo(*window, {300, 200}));
    EXPECT_EQ(driver->Cursor(*window), ui::CursorType::SizeWE) << "outside the frame, still dragging its edge";
    EXPECT_EQ(frame->GetRect(), (ui::UiRect{100, 100, 302, 160})) << "from 2 px inside the edge";
    ASSERT_TRUE(driver->Release(*window, {300, 200}));
    EXPECT_EQ(driver->Cursor(*window), ui::CursorType::Arrow);
    ASSERT_TRUE(driver->MoveTo(*window, {250, 130}));
    EXPECT_EQ(driver->Cursor(*window), ui::CursorType::SizeAll) << "the widened frame's inside";
}

// At 192 DPI the scale is doubled, yet x 197 is still the right edge and x 193 the inside, so the
// edge zones do not grow with the scale.
TEST_F(DragControlTest, EdgeZonesAreLogicalPixelsWhateverTheScreenScale) {
    window->SetDpi(192);
    EXPECT_EQ(frame->HitTest(197, 130), DragZone::Right);
    EXPECT_EQ(frame->HitTest(193, 130), DragZone::Move) << "a doubled scale does not widen the zone";
}

// The picture is 40 x 20, but its drawing rectangle is the whole 100 x 60 frame.
TEST_F(DragControlTest, APictureFillsTheFrame) {
    const std::wstring picture = temp.Wide("mark.png");
    uitest::WritePng(picture, 40, 20);
    frame->SetImage(picture);
    EXPECT_EQ(frame->GetImagePath(), picture);
    EXPECT_EQ(frame->GetBkImageRect(), kFrame);
}

}  // namespace
