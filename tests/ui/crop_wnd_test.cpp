// The crop window: the page picture with its frame, the edits and the frame kept in step both
// ways around one area in page points, the checks before saving, and the pages it writes —
// through the "剪裁" card and on the window itself.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/page_cache.h"
#include "app/text_util.h"
#include "kit/control/box.h"
#include "kit/control/label.h"
#include "kit/control/rich_edit.h"
#include "tests/ui/page_test_files.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/crop_wnd.h"
#include "ui/draggable_control_ui.h"
#include "ui/main_wnd.h"

namespace {

// The displayed size of page `index` in points, rounded; {-1, -1} when it cannot be read.
std::pair<int, int> RoundedPageSize(const std::wstring& path, int index) {
    // Reads every page size, then bounds-checks the index before indexing; a negative or too-large
    // index gives {-1, -1}. lround rounds to the nearest point, so 595.3 becomes 595.
    const std::vector<uitest::PageSize> sizes = uitest::PageSizes(path);
    if (index < 0 || static_cast<size_t>(index) >= sizes.size())
        return {-1, -1};
    const uitest::PageSize& size = sizes[static_cast<size_t>(index)];
    return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

// Colours in the 0xRRGGBB form that RenderedPixel results are compared against, exactly.
constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kWhite = 0xFFFFFF;

// A 600 x 800 page, red over x 100..300 and y 100..400 (displayed, y down): the area
// 100, 100, 200 x 300 is all red, and a crop shifted by a point shows white on one side.
uitest::MarkedPage RedBlockPage() {
    uitest::MarkedPage page;
    page.width = 600;
    page.height = 800;
    page.x0 = 100;
    page.y0 = 100;
    page.x1 = 300;
    page.y1 = 400;
    page.rgb = kRed;
    return page;
}

// The picture as "image_ctrl" draws it, and its scale (window pixels per point), read from the kit.
struct Drawn {
    ui::UiRect picture;
    // Stays 0 when image_ctrl is missing or its image has no width; the tests assert a scale above
    // 0 before using it.
    double scale = 0;
};

// The scale is the drawn width divided by the image's own width. An image 600 wide drawn 450
// pixels wide gives 0.75.
Drawn DrawnPicture(ui::Window& window) {
    Drawn drawn;
    if (ui::Control* view = window.FindControl(L"image_ctrl")) {
        drawn.picture = view->GetBkImageRect();
        const ui::UiSize own = view->GetBkImageSize();
        if (own.cx > 0)
            drawn.scale = static_cast<double>(drawn.picture.Width()) / own.cx;
    }
    return drawn;
}

// The four edits are joined with commas in x, y, width, height order. All four empty gives ",,,".
std::wstring EditsOf(ui::Window& window) {
    return TextOf(window, L"crop_x_edit") + L"," + TextOf(window, L"crop_y_edit") + L"," +
           TextOf(window, L"crop_width_edit") + L"," + TextOf(window, L"crop_height_edit");
}

// Every page of `path` is `width` x `height` and red at its four corners.
void ExpectAllRed(const std::wstring& path, int pages, int width, int height) {
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_EQ(uitest::CountPages(path), pages);
    for (int i = 0; i < pages; ++i) {
        EXPECT_EQ(RoundedPageSize(path, i), (std::pair<int, int>{width, height})) << "page " << i + 1;
        // Each corner is sampled one pixel in from its edges. For 200 x 300 the samples are (1,1),
        // (198,1), (1,298) and (198,298). Red at all four means the cut lies inside the red block,
        // where a one-point shift would show white.
        for (const auto& [x, y] : {std::pair{1, 1}, {width - 2, 1}, {1, height - 2}, {width - 2, height - 2}})
            EXPECT_EQ(uitest::RenderedPixel(path, i, x, y), kRed) << "page " << i + 1 << " at " << x << "," << y;
    }
}

// ---- through the card

class CropCardTest : public ProgramTest {};

TEST_F(CropCardTest, OpenTypeTheAreaAndSaveEveryPageCutToIt) {
    StartSignedIn("oPz-crop-0001", "剪裁用户", false);
    const std::wstring input = temp.Wide("in/plan.pdf");
    std::filesystem::create_directories(temp.Path("in"));
    // Two identical pages, so the output can show that every page is cut, not only the first.
    uitest::WriteMarkedPdf(input, {RedBlockPage(), RedBlockPage()});
    const std::wstring output = temp.Wide("cut.pdf");

    const int exitCode = RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(4));
        auto* crop = dynamic_cast<CCropWnd*>(run.ToolWindow(4));
        ASSERT_NE(crop, nullptr);
        EXPECT_EQ(crop->GetText(), L"剪裁");
        EXPECT_EQ(crop->GetToolName(), L"crop");

        ASSERT_TRUE(run.DropOn(*crop, L"upload_box", {input}));
        run.Settle();
        EXPECT_EQ(TextOf(*crop, L"pdf_width_lbl"), L"PDF页面宽：600");
        EXPECT_EQ(TextOf(*crop, L"pdf_height_lbl"), L"PDF页面高：800");
        // Loading a file sets the area to the whole page, in points.
        EXPECT_EQ(EditsOf(*crop), L"0,0,600,800");
        const Drawn drawn = DrawnPicture(*crop);
        ASSERT_GT(drawn.scale, 0);
        auto* frame = run.driver.Find<CDraggableControlUI>(*crop, L"crop_frame");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsReallyVisible());
        EXPECT_EQ(frame->GetRect(), drawn.picture) << "the frame covers the whole page";

        // All four edits are cleared so each typed value stands alone in its edit.
        for (const wchar_t* name : {L"crop_x_edit", L"crop_y_edit", L"crop_width_edit", L"crop_height_edit"})
            run.driver.Find<ui::RichEdit>(*crop, name)->SetText(L"");
        ASSERT_TRUE(run.driver.Type(*crop, L"crop_x_edit", L"100"));
        ASSERT_TRUE(run.driver.Type(*crop, L"crop_y_edit", L"100"));
        ASSERT_TRUE(run.driver.Type(*crop, L"crop_width_edit", L"200"));
        ASSERT_TRUE(run.driver.Type(*crop, L"crop_height_edit", L"300"));
        EXPECT_EQ(EditsOf(*crop), L"100,100,200,300");
        const ui::UiRect& shown = frame->GetRect();
        // Point offsets become pixels through the drawn scale. The one-pixel tolerance allows for
        // rounding.
        EXPECT_NEAR(shown.left - drawn.picture.left, 100 * drawn.scale, 1.0);
        EXPECT_NEAR(shown.top - drawn.picture.top, 100 * drawn.scale, 1.0);
        EXPECT_NEAR(shown.Width(), 200 * drawn.scale, 1.0);
        EXPECT_NEAR(shown.Height(), 300 * drawn.scale, 1.0);

        std::wstring result;
        // The file answer and the message box handler are both set before the save click, since
        // both appear during it.
        run.driver.AnswerNextFileDialog({output});
        run.driver.OnNextModal([&](ui::Window& box) {
            result = TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText");
            run.driver.Click(box, L"confirm_btn");
        });
        ASSERT_TRUE(run.driver.Click(*crop, L"save_btn"));
        run.Settle();
        ASSERT_EQ(run.driver.FileDialogs().size(), 1u);
        EXPECT_EQ(run.driver.FileDialogs()[0].title, L"剪裁PDF");
        // The default name is the input's stem plus _crop, passed through MakeDatedName.
        EXPECT_EQ(run.driver.FileDialogs()[0].defaultName, MakeDatedName(L"plan_crop.pdf"));
        EXPECT_EQ(result, L"成功|剪裁PDF完成,保存的文件为：" + output);
        ASSERT_FALSE(run.driver.ShellRequests().empty());
        EXPECT_EQ(run.driver.ShellRequests().back().target, output);
    });
    EXPECT_EQ(exitCode, 0);
    // Checked after the program has exited: two pages of 200 x 300, all red, i.e. the area
    // 100,100,200 x 300 of each page.
    ExpectAllRed(output, 2, 200, 300);
    // One init report from the card click, then one open report from the save.
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/crop/0", "open/crop/1"}));
}

// ---- the window

class CropWndTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        ASSERT_TRUE(OpenWindow(window));
        // Every test drives the frame found here, once the window is open.
        frame = driver->Find<CDraggableControlUI>(window, L"crop_frame");
        ASSERT_NE(frame, nullptr);
    }
    // The window closes before the base teardown.
    void TearDown() override {
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }
    // A one-page PDF of `width` x `height` points, added to the window.
    void Open(int width, int height, const std::string& name = "page.pdf") {
        uitest::MarkedPage page;
        page.width = width;
        page.height = height;
        uitest::WriteMarkedPdf(File(name), {page});
        window.AddFile(File(name));
        ASSERT_EQ(window.files.size(), 1u);
    }
    // Sets the text directly, without keystrokes. The tests below show the area and the frame
    // follow such changes.
    void SetEdits(const std::wstring& x, const std::wstring& y, const std::wstring& w, const std::wstring& h) {
        const std::pair<const wchar_t*, std::wstring> values[] = {
            {L"crop_x_edit", x}, {L"crop_y_edit", y}, {L"crop_width_edit", w}, {L"crop_height_edit", h}};
        for (const auto& [name, value] : values)
            driver->Find<ui::RichEdit>(window, name)->SetText(value);
    }

    CCropWnd window;
    CDraggableControlUI* frame = nullptr;
};

TEST_F(CropWndTest, ASmallPageIsShownOnePixelAPointAndDraggingTheFrameWritesTheEdits) {
    Open(300, 200);
    const Drawn drawn = DrawnPicture(window);
    // A scale of 1 lets frame pixels equal points. The area 50,50,100 x 80 is therefore drawn at
    // picture offsets 50..150 by 50..130.
    ASSERT_DOUBLE_EQ(drawn.scale, 1.0) << "a page that fits is not scaled";
    SetEdits(L"50", L"50", L"100", L"80");
    const ui::UiRect start = frame->GetRect();
    EXPECT_EQ(start, (ui::UiRect{drawn.picture.left + 50, drawn.picture.top + 50, drawn.picture.left + 150,
                                 drawn.picture.top + 130}));

    struct Step {
        const char* what;
        ui::UiPoint from;
        ui::UiPoint to;
        const wchar_t* edits;
    };
    // The centre of the 100 x 80 frame, so the first drag moves the whole frame.
    const ui::UiPoint middle{start.left + 50, start.top + 40};
    // Traced on the 300 x 200 page. Step one moves by 40,30, giving 90,80. Step two grabs two
    // pixels inside the right edge, and the width stops at 300 − 90 = 210. Step three pins the 210
    // x 80 frame at 0,0. Step four grabs inside it and moves 300 right, but x stops at 300 − 210 =
    // 90.
    const Step steps[] = {
        {"moved 40 right and 30 down", middle, {middle.x + 40, middle.y + 30}, L"90,80,100,80"},
        {"right edge dragged past the page stops at it", {start.left + 40 + 98, start.top + 70},
         {drawn.picture.right + 60, start.top + 70}, L"90,80,210,80"},
        {"moved past the top-left corner keeps the frame on the page", {start.left + 100, start.top + 70},
         {start.left - 100, start.top - 100}, L"0,0,210,80"},
        {"moved past the right edge keeps its size too", {drawn.picture.left + 100, drawn.picture.top + 40},
         {drawn.picture.left + 400, drawn.picture.top + 40}, L"90,0,210,80"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(driver->Drag(window, step.from, step.to, 6)) << step.what;
        EXPECT_EQ(EditsOf(window), step.edits) << step.what;
        const ui::UiRect area = window.GetCropArea();
        // Offsetting the point area by the picture's origin matches the frame only because the
        // scale is 1.
        EXPECT_EQ(frame->GetRect(), area.Offset(drawn.picture.left, drawn.picture.top))
            << step.what << ": the frame shows the area kept";
    }
}

TEST_F(CropWndTest, ALargePageIsMeasuredInPointsThroughTheDrawnScale) {
    Open(600, 800);
    const Drawn drawn = DrawnPicture(window);
    ASSERT_GT(drawn.scale, 0);
    ASSERT_LT(drawn.scale, 1.0) << "the view is smaller than 800 pixels: the picture is shrunk";
    EXPECT_EQ(EditsOf(window), L"0,0,600,800") << "points, not pixels";
    // Dragging the right edge to the picture's middle gives about half the page's width.
    const ui::UiRect whole = frame->GetRect();
    // The drag starts two pixels inside the right edge and moves it to the picture's middle, so
    // the width becomes about half of 600.
    ASSERT_TRUE(driver->Drag(window, {whole.right - 2, whole.top + whole.Height() / 2},
                             {whole.left + whole.Width() / 2 - 2, whole.top + whole.Height() / 2}, 4));
    const int width = std::stoi(TextOf(window, L"crop_width_edit"));
    // A two-pixel tolerance in points is 2 / scale, so at scale 0.5 the width may be off by 4
    // points.
    EXPECT_NEAR(width, 300, 2.0 / drawn.scale);
    EXPECT_EQ(TextOf(window, L"crop_height_edit"), L"800");
}

// A size typed past the page is cut back to the page's edge, in the edit, the area and the frame.
struct TypedPastCase {
    const char* name;
    // An empty edit holds no value until the typing.
    const wchar_t* edits[4];  // x, y, width, height before typing; the typed one is empty
    const wchar_t* edit;      // the edit typed into
    const wchar_t* clipped;   // what it shows afterwards
    // Left, top, right, bottom in points. In the shifted case, y 250 plus height 10000 stops at
    // 800, giving height 550 and right 50 + 200 = 250.
    ui::UiRect area;
    bool bottom;  // the frame ends at the picture's bottom edge, else at its right edge
};

// Makes gtest print a failing parameter by its name.
void PrintTo(const TypedPastCase& c, std::ostream* os) { *os << c.name; }

class CropTypedPastThePage : public CropWndTest, public ::testing::WithParamInterface<TypedPastCase> {};

TEST_P(CropTypedPastThePage, IsClippedAtThePagesEdge) {
    const TypedPastCase& c = GetParam();
    Open(600, 800);
    SetEdits(c.edits[0], c.edits[1], c.edits[2], c.edits[3]);
    // 10000 is far past any edge of the 600 x 800 page, so the value must be cut back.
    ASSERT_TRUE(driver->Type(window, c.edit, L"10000"));
    EXPECT_EQ(TextOf(window, c.edit), c.clipped);
    EXPECT_EQ(window.GetCropArea(), c.area);
    const Drawn drawn = DrawnPicture(window);
    if (c.bottom)
        EXPECT_EQ(frame->GetRect().bottom, drawn.picture.bottom) << "the frame ends at the picture's bottom edge";
    else
        EXPECT_EQ(frame->GetRect().right, drawn.picture.right) << "the frame ends at the picture's right edge";
}

// The generator names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Edges, CropTypedPastThePage,
    ::testing::Values(TypedPastCase{"WidthPastTheRightEdge", {L"100", L"0", L"", L"800"}, L"crop_width_edit", L"500",
                                    {100, 0, 600, 800}, false},
                      TypedPastCase{"HeightPastTheBottomEdge", {L"0", L"100", L"600", L""}, L"crop_height_edit",
                                    L"700", {0, 100, 600, 800}, true},
                      TypedPastCase{"HeightPastTheBottomOfAShiftedArea", {L"50", L"250", L"200", L""},
                                    L"crop_height_edit", L"550", {50, 250, 250, 800}, true}),
    [](const ::testing::TestParamInfo<TypedPastCase>& info) { return std::string(info.param.name); });

TEST_F(CropWndTest, AFrameFollowsThePictureWhenTheWindowChangesSize) {
    Open(300, 200);
    SetEdits(L"20", L"30", L"100", L"50");
    // The client area grows 120 pixels wider. ArrangeIfNeeded lays the window out now, so the
    // picture has moved before it is read.
    window.Resize({window.GetClientSize().cx + 120, window.GetClientSize().cy});
    window.ArrangeIfNeeded();
    const Drawn drawn = DrawnPicture(window);
    // The frame keeps 20,30,100 x 50 relative to the picture's new origin, and the edits still
    // read the same.
    EXPECT_EQ(frame->GetRect(), (ui::UiRect{drawn.picture.left + 20, drawn.picture.top + 30,
                                            drawn.picture.left + 120, drawn.picture.top + 80}));
    EXPECT_EQ(EditsOf(window), L"20,30,100,50");
}

struct RefusalCase {
    const char* name;
    // False runs the case with no file added.
    bool withFile;
    const wchar_t* edits[4];
    const wchar_t* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CropRefusalTest : public CropWndTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CropRefusalTest, RefusesToSaveWithABox) {
    const RefusalCase& c = GetParam();
    if (c.withFile)
        Open(600, 800);
    SetEdits(c.edits[0], c.edits[1], c.edits[2], c.edits[3]);
    // Recording starts before the click so the refusal box is captured.
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, c.text);
    // A refusal shows its box before any save dialog opens.
    EXPECT_TRUE(driver->FileDialogs().empty());
}

// An empty height counts as no area. An x of 600 on a 600-wide page, or a y of 900 past 800,
// leaves nothing on the page.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CropRefusalTest,
    ::testing::Values(RefusalCase{"NoFile", false, {L"0", L"0", L"10", L"10"}, L"请选择要剪裁的PDF文件"},
                      RefusalCase{"ZeroWidth", true, {L"0", L"0", L"0", L"800"}, L"请设置有效的剪裁区域"},
                      RefusalCase{"ZeroHeight", true, {L"10", L"10", L"100", L""}, L"请设置有效的剪裁区域"},
                      RefusalCase{"RightOfThePage", true, {L"600", L"0", L"50", L"50"}, L"请设置有效的剪裁区域"},
                      RefusalCase{"BelowThePage", true, {L"0", L"900", L"50", L"50"}, L"请设置有效的剪裁区域"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CropWndTest, EditsThatGiveNoAreaLeaveTheFrameWhereItWas) {
    Open(600, 800);
    SetEdits(L"10", L"20", L"100", L"100");
    const ui::UiRect before = frame->GetRect();
    // A width of 0 gives no area, so the area and the frame keep the last valid one: 10,20,100 x
    // 100, i.e. {10, 20, 110, 120}.
    SetEdits(L"10", L"20", L"0", L"100");
    EXPECT_EQ(frame->GetRect(), before);
    EXPECT_EQ(window.GetCropArea(), (ui::UiRect{10, 20, 110, 120}));
    EXPECT_EQ(TextOf(window, L"crop_width_edit"), L"0") << "what the user typed stays";
}

TEST_F(CropWndTest, CancellingTheSaveDialogIsTold) {
    Open(600, 800);
    // An empty answer stands for a cancelled save dialog.
    driver->AnswerNextFileDialog({});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"请选择要保存的PDF文件");
}

TEST_F(CropWndTest, AFileWithoutAPictureClearsTheOldOneAndCannotBeSaved) {
    Open(600, 800, "first.pdf");
    ASSERT_FALSE(window.GetCropArea().IsEmpty());
    // The second file's cache folder cannot be made: a plain file stands in its place.
    uitest::MarkedPage page;
    page.width = 320;
    page.height = 240;
    uitest::WriteMarkedPdf(File("second.pdf"), {page});
    // The path is the run cache folder joined with the file's MD5.
    const std::wstring blocked =
        GetRunCacheFolder() + L"/" + Utf8ToWide(FileMd5(File("second.pdf")));
    uitest::WriteBytes(blocked, "in the way");

    RecordBoxes();
    window.AddFile(File("second.pdf"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"保存pdf图片失败");
    // The failure clears the picture, the edits, the labels, the frame and the area, but the file
    // stays listed.
    EXPECT_EQ(window.files.size(), 1u) << "the file stays listed";
    EXPECT_EQ(PictureOf(window, L"image_ctrl"), L"");
    EXPECT_EQ(EditsOf(window), L",,,");
    EXPECT_EQ(TextOf(window, L"pdf_width_lbl"), L"PDF页面宽：");
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_TRUE(window.GetCropArea().IsEmpty());

    // Even with edits that would make a whole-page area, saving is refused with the same message
    // before any file dialog.
    SetEdits(L"0", L"0", L"600", L"800");
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"保存pdf图片失败");
    EXPECT_TRUE(driver->FileDialogs().empty());
}

TEST_F(CropWndTest, RemovingTheFileReturnsToTheUploadArea) {
    Open(600, 800);
    ASSERT_TRUE(driver->Click(window, L"removeFile_btn"));
    EXPECT_TRUE(window.files.empty());
    EXPECT_TRUE(driver->Find(window, L"upload_box")->IsVisible());
    EXPECT_FALSE(driver->Find(window, L"file_list_box")->IsVisible());
    EXPECT_EQ(PictureOf(window, L"image_ctrl"), L"");
    EXPECT_TRUE(window.GetCropArea().IsEmpty());
}

// First page 600 x 800 with the red block, second page a plain 400 x 500.
TEST_F(CropWndTest, SavingTheWholePageKeepsEveryPageNoLargerThanTheFirst) {
    uitest::MarkedPage first = RedBlockPage();
    uitest::MarkedPage smaller;
    smaller.width = 400;
    smaller.height = 500;
    uitest::WriteMarkedPdf(File("mixed.pdf"), {first, smaller});
    window.AddFile(File("mixed.pdf"));
    // No edits are set, so the save uses the whole-page area loaded with the first page.
    driver->AnswerNextFileDialog({File("whole.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功");
    EXPECT_EQ(RoundedPageSize(File("whole.pdf"), 0), (std::pair<int, int>{600, 800}));
    // The second page stays 400 x 500 rather than growing to the first page's 600 x 800.
    EXPECT_EQ(RoundedPageSize(File("whole.pdf"), 1), (std::pair<int, int>{400, 500}));
    EXPECT_EQ(uitest::RenderedPixel(File("whole.pdf"), 0, 150, 150), kRed);
    // 150,150 lies inside the red block and 450,650 outside it.
    EXPECT_EQ(uitest::RenderedPixel(File("whole.pdf"), 0, 450, 650), kWhite);
}

}  // namespace
