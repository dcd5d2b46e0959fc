// The add-image window: thumbnails of the chosen PDF, the page shown large, pictures and
// signatures placed in frames the user drags, kept per page in page points, dropped with their
// file, and stamped where they were left — through the "添加图片" card and on the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>
#include <string>

#include "app/app_context.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/box.h"
#include "kit/control/label.h"
#include "kit/control/virtual_list_box.h"
#include "tests/ui/page_test_files.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/draggable_control_ui.h"
#include "ui/pdf_view_wnd.h"
#include "ui/thumbnail_item_ui.h"

namespace {

// Colours are packed as 0xRRGGBB, the form RenderedPixel returns; the signature test shifts a
// rendered pixel right by 16 to read its red byte.
constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kGreen = 0x00FF00;
constexpr unsigned kBlue = 0x0000FF;
constexpr unsigned kWhite = 0xFFFFFF;

// Pages small enough to be shown one pixel a point: 300 x 240, red over the top-left 200 x 160
// of page 1, blue over the same part of the others.
std::vector<uitest::MarkedPage> SmallPages(int count) {
    std::vector<uitest::MarkedPage> pages;
    for (int p = 0; p < count; ++p) {
        uitest::MarkedPage page;
        page.width = 300;
        page.height = 240;
        page.x1 = 200;
        page.y1 = 160;
        // Only page index 0 is red, so a pixel check can tell page 1 from every other page, and a
        // stamp that lands on the wrong page shows up as a changed colour.
        page.rgb = p == 0 ? kRed : kBlue;
        pages.push_back(page);
    }
    return pages;
}

// Gives the page picture's rect in the same coordinates as the frames' rects, so frame positions
// can be checked against the page's corner wherever the page is centred; an empty rect if there is
// no page view.
ui::UiRect DrawnPicture(CPdfViewWnd& window) {
    ui::Control* view = window.GetPageView();
    return view != nullptr ? view->GetBkImageRect() : ui::UiRect{};
}

// Returns "<missing>" instead of an empty string when there is no view, so a missing view is never
// mistaken for the empty picture the window shows after its file is removed.
std::wstring PagePicture(CPdfViewWnd& window) {
    return window.GetPageView() != nullptr ? window.GetPageView()->GetBkImage() : L"<missing>";
}

// The frames the page view holds now.
std::vector<CDraggableControlUI*> Frames(CPdfViewWnd& window) {
    std::vector<CDraggableControlUI*> frames;
    if (ui::Box* view = window.GetPageView()) {
        for (size_t i = 0; i < view->GetItemCount(); ++i) {
            // The cast skips any child of the page view that is not a frame, so the count is of
            // frames alone.
            if (auto* frame = dynamic_cast<CDraggableControlUI*>(view->GetItemAt(i)))
                frames.push_back(frame);
        }
    }
    return frames;
}

// Adds the picture at `path` through the button `button` ("add_img_btn" or "add_sign_btn").
bool AddPicture(ui::TestDriver& driver, ui::Window& window, const wchar_t* button, const std::wstring& path) {
    // The answer is queued before the click so the file dialog the button opens takes it at once;
    // the return value says only that the click landed, not that a picture was placed.
    driver.AnswerNextFileDialog({path});
    return driver.Click(window, button);
}

// Makes the frame 120 x 60 from the 100 x 50 it starts at, then moves it to (50, 80) from the
// picture's corner, as a user does with the mouse.
void ResizeAndMove(ui::TestDriver& driver, ui::Window& window, CDraggableControlUI& frame) {
    const ui::UiRect start = frame.GetRect();
    ASSERT_EQ(start.Width(), 100);
    ASSERT_EQ(start.Height(), 50);
    // The grab point is 2 pixels inside the bottom-right corner, and the checks that follow show
    // this drag resizes: the pointer moves +20, +10 in 4 steps, so 100 x 50 becomes 120 x 60.
    ASSERT_TRUE(driver.Drag(window, {start.right - 2, start.bottom - 2}, {start.right + 18, start.bottom + 8}, 4));
    const ui::UiRect sized = frame.GetRect();
    ASSERT_EQ(sized.Width(), 120);
    ASSERT_EQ(sized.Height(), 60);
    // The frame is grabbed at its centre, away from the corner, so this drag moves it; +50, +80
    // takes a frame at the page's corner to the page rect 50, 80, 170, 140 the tests expect.
    const ui::UiPoint middle{sized.left + 60, sized.top + 30};
    ASSERT_TRUE(driver.Drag(window, middle, {middle.x + 50, middle.y + 80}, 5));
}

// ---- through the card

class AddImageCardTest : public ProgramTest {};

TEST_F(AddImageCardTest, ThumbnailsAFramePlacedByDraggingAndTheStampWhereItWasLeft) {
    // conf.dat is written before the program starts, so it starts signed in; false leaves the user
    // without a head image.
    StartSignedIn("oPz-image-0001", "图片用户", false);
    const std::wstring input = temp.Wide("in/form.pdf");
    std::filesystem::create_directories(temp.Path("in"));
    uitest::WriteMarkedPdf(input, SmallPages(3));
    const std::wstring picture = temp.Wide("green.png");
    uitest::WriteColourPng(picture, 100, 50, kGreen);
    const std::wstring output = temp.Wide("stamped.pdf");

    const int exitCode = RunProgram([&](ProgramRun& run) {
        run.Settle();
        // Card 16 is the one whose window titles itself 添加图片, as checked just below.
        ASSERT_TRUE(run.ClickCard(16));
        auto* view = dynamic_cast<CPdfViewWnd*>(run.ToolWindow(16));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetText(), L"添加图片");
        EXPECT_EQ(view->GetToolName(), L"addImage");

        // Dropping on upload_box is how the file is given here; Settle then lets the work queued
        // on the misc thread finish before the thumbnails are checked.
        ASSERT_TRUE(run.DropOn(*view, L"upload_box", {input}));
        run.Settle();

        // Three thumbnails numbered 1..3, the first selected and shown.
        auto* list = run.driver.Find<ui::VirtualListBox>(*view, L"pdflist");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(view->GetItemCount(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The list is virtual: an item control exists only for a row in view, so each row is
            // scrolled to and laid out before GetItemForElement can return it.
            list->EnsureVisible(i);
            view->ArrangeIfNeeded();
            auto* item = dynamic_cast<CThumbnailItemUI*>(list->GetItemForElement(i));
            ASSERT_NE(item, nullptr) << "thumbnail " << i + 1;
            auto* label = dynamic_cast<ui::Label*>(item->FindSubControl(L"page_lbl"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetText(), std::to_wstring(i + 1));
            // Only the page number followed by -400-400.png is required of the thumbnail's path,
            // not the whole path.
            EXPECT_NE(item->GetImagePath().find(std::to_wstring(i + 1) + L"-400-400.png"), std::wstring::npos);
            // Only the selected thumbnail's label carries this background colour; the others keep
            // the default colour.
            EXPECT_EQ(label->GetBkColor(), i == 0 ? ui::UiColor(0xFF015AD9) : ui::UiColor()) << "thumbnail " << i + 1;
        }
        EXPECT_EQ(view->GetCurrentPage(), 0);
        // The large page is identified by its background image path, which ends in the page
        // number, here /1.png.
        EXPECT_NE(PagePicture(*view).find(L"/1.png"), std::wstring::npos);

        ASSERT_TRUE(AddPicture(run.driver, *view, L"add_img_btn", picture));
        ASSERT_EQ(Frames(*view).size(), 1u);
        const ui::UiRect page = DrawnPicture(*view);
        // A new frame takes the picture's own 100 x 50 size and its top-left is the drawn page's
        // top-left.
        EXPECT_EQ(Frames(*view)[0]->GetRect(), (ui::UiRect{page.left, page.top, page.left + 100, page.top + 50}))
            << "a new picture starts at the page's corner at its own size";
        ResizeAndMove(run.driver, *view, *Frames(*view)[0]);
        // From ResizeAndMove: left 0 + 50 = 50, top 0 + 80 = 80, right 50 + 120 = 170, bottom 80 +
        // 60 = 140, all offset by the page's corner.
        const ui::UiRect placed{page.left + 50, page.top + 80, page.left + 170, page.top + 140};
        EXPECT_EQ(Frames(*view)[0]->GetRect(), placed);

        // Page 2 shows none of page 1's pictures; back on page 1 the frame is where it was left.
        ASSERT_TRUE(list->SelectItem(1));
        EXPECT_EQ(view->GetCurrentPage(), 1);
        EXPECT_TRUE(Frames(*view).empty());
        EXPECT_NE(PagePicture(*view).find(L"/2.png"), std::wstring::npos);
        ASSERT_TRUE(list->SelectItem(0));
        ASSERT_EQ(Frames(*view).size(), 1u);
        EXPECT_EQ(Frames(*view)[0]->GetRect(), placed);

        std::wstring result;
        // The save dialog's answer and the message box handler are both queued before the click,
        // because the click opens one and then the other; the handler reads the box and confirms
        // so the run goes on.
        run.driver.AnswerNextFileDialog({output});
        run.driver.OnNextModal([&](ui::Window& box) {
            result = TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText");
            run.driver.Click(box, L"confirm_btn");
        });
        ASSERT_TRUE(run.driver.Click(*view, L"save_btn"));
        run.Settle();
        // Index 0 was the picture chooser opened by add_img_btn, so index 1 is the save dialog.
        ASSERT_EQ(run.driver.FileDialogs().size(), 2u);
        EXPECT_EQ(run.driver.FileDialogs()[1].title, L"编辑PDF");
        EXPECT_EQ(run.driver.FileDialogs()[1].defaultName, MakeDatedName(L"form_编辑.pdf"));
        EXPECT_EQ(result, L"成功|保存PDF完成,保存的文件为：" + output);
    });
    // RunProgram returns this code after the scenario ends and the main window is closed.
    EXPECT_EQ(exitCode, 0);

    // Stamped at 50, 80, 120 x 60 points on page 1 only.
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 51, 81), kGreen);
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 168, 138), kGreen);
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 48, 81), kRed);
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 51, 78), kRed);
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 172, 138), kRed);
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 168, 142), kRed);
    EXPECT_EQ(uitest::RenderedPixel(output, 0, 250, 100), kWhite);
    EXPECT_EQ(uitest::RenderedPixel(output, 1, 100, 100), kBlue);
    // Exactly two operation logs reached the service, in this order, each joined as
    // logAction/logType/fileCount by OperationLogs.
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/addImage/0", "open/addImage/1"}));
}

// The transparent copies of signatures live in the cache only while their window is open, and a
// signature that cannot be made transparent leaves no empty copy behind.
TEST_F(AddImageCardTest, SignatureCopiesGoWithTheirWindow) {
    StartSignedIn("oPz-image-0002", "签名用户", false);
    const std::wstring input = temp.Wide("form.pdf");
    uitest::WriteMarkedPdf(input, SmallPages(1));
    const std::wstring signature = temp.Wide("sign.png");
    uitest::WriteSignaturePng(signature, 90, 60);
    const std::wstring broken = temp.Wide("broken.png");
    // Plain text under a .png name, so reading it as a picture fails.
    std::ofstream(WideToUtf8(broken)) << "no picture at all";
    const std::filesystem::path cache = dataFolder / "cache";
    // Every file in a "temp" folder anywhere in the cache.
    const auto temporaryFiles = [&cache] {
        std::vector<std::string> found;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(cache, error), end; !error && it != end;
             it.increment(error)) {
            // Only files whose direct parent folder is named temp count; with the error_code
            // overloads a missing cache folder stops the loop and yields an empty list instead of
            // throwing.
            if (!it->is_directory() && it->path().parent_path().filename() == "temp")
                found.push_back(it->path().string());
        }
        return found;
    };

    const int exitCode = RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(16));
        auto* view = dynamic_cast<CPdfViewWnd*>(run.ToolWindow(16));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(run.DropOn(*view, L"upload_box", {input}));
        run.Settle();
        ASSERT_TRUE(AddPicture(run.driver, *view, L"add_sign_btn", signature));
        ASSERT_EQ(view->GetPlacedImages().size(), 1u);
        // The single temp file is the path the placed signature uses, so the window places the
        // copy and not the chosen file.
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{WideToUtf8(view->GetPlacedImages()[0].imagePath)});

        std::wstring told;
        run.driver.OnNextModal([&](ui::Window& box) {
            told = TextOf(box, L"MessageText");
            run.driver.Click(box, L"confirm_btn");
        });
        // The failed read is announced by a modal box, handled by the handler queued above; the
        // temp file count must stay at the one good copy.
        ASSERT_TRUE(AddPicture(run.driver, *view, L"add_sign_btn", broken));
        run.Settle();
        EXPECT_EQ(told, L"图片文件读取失败");
        EXPECT_EQ(temporaryFiles().size(), 1u) << "no empty copy of the signature that could not be read";

        // Cancelling closes the window, and with it every temp copy must be gone.
        ASSERT_TRUE(run.driver.Click(*view, L"cancel_btn"));
        run.Settle();
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{}) << "the window is closed";
    });
    EXPECT_EQ(exitCode, 0);
}

// ---- the window

class PdfViewWndTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        // A fatal assertion here stops the test before its body runs, so every test can rely on an
        // open window and a found list.
        ASSERT_TRUE(OpenWindow(window));
        list = driver->Find<ui::VirtualListBox>(window, L"pdflist");
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        // The window is closed before the base fixture's own TearDown, the reverse of SetUp's
        // order.
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }
    // Adds `path` and waits for its thumbnails and its first page.
    void Open(const std::wstring& path) {
        // RunTasks waits for the queued work of opening the file; the assertion then requires page
        // index 0 to be current.
        window.AddFile(path);
        RunTasks();
        // A fatal failure inside this helper returns only from the helper, so the calling test
        // goes on unless it checks for the failure itself.
        ASSERT_EQ(window.GetCurrentPage(), 0);
    }

    // The window under test, a fixture member opened in SetUp and closed in TearDown.
    CPdfViewWnd window;
    ui::VirtualListBox* list = nullptr;
};

TEST_F(PdfViewWndTest, PicturesStayOnTheirPageAndFollowThePictureWhenTheWindowGrows) {
    uitest::WriteMarkedPdf(File("form.pdf"), SmallPages(2));
    uitest::WriteColourPng(File("green.png"), 100, 50, kGreen);
    uitest::WriteColourPng(File("tall.png"), 40, 90, kBlue);
    Open(File("form.pdf"));
    // This picture is placed on page 1 and then resized and moved; the second picture goes on page
    // 2, so only one frame is shown at a time.
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("green.png")));
    ResizeAndMove(*driver, window, *Frames(window)[0]);
    ASSERT_TRUE(list->SelectItem(1));
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("tall.png")));
    ASSERT_EQ(Frames(window).size(), 1u);

    const std::vector<PlacedImage>& placed = window.GetPlacedImages();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].pageIndex, 0);
    // Page rects are in page points; since these pages are shown one pixel a point, they equal the
    // frame's pixel offsets from the page's corner.
    EXPECT_EQ(placed[0].pageRect, (ui::UiRect{50, 80, 170, 140}));
    EXPECT_EQ(placed[1].pageIndex, 1);
    // The 40 x 90 picture starts at the corner of page 2 at its own size.
    EXPECT_EQ(placed[1].pageRect, (ui::UiRect{0, 0, 40, 90}));

    ASSERT_TRUE(list->SelectItem(0));
    // The window grows by 140 x 60 pixels, which moves the drawn page; the frame must move with it
    // while its page rect stays the same.
    window.Resize({window.GetClientSize().cx + 140, window.GetClientSize().cy + 60});
    window.ArrangeIfNeeded();
    const ui::UiRect page = DrawnPicture(window);
    ASSERT_EQ(Frames(window).size(), 1u);
    EXPECT_EQ(Frames(window)[0]->GetRect(), (ui::UiRect{page.left + 50, page.top + 80, page.left + 170, page.top + 140}))
        << "the frame keeps its place on the centred page";
    EXPECT_EQ(window.GetPlacedImages()[0].pageRect, (ui::UiRect{50, 80, 170, 140}));
}

TEST_F(PdfViewWndTest, APictureLargerThanThePageStartsFittedIntoIt) {
    uitest::WriteMarkedPdf(File("form.pdf"), SmallPages(1));
    uitest::WriteColourPng(File("wide.png"), 900, 120, kGreen);
    Open(File("form.pdf"));
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("wide.png")));
    ASSERT_EQ(window.GetPlacedImages().size(), 1u);
    // Fitted by width: 900 x 120 scaled by 300 / 900 = 1/3 gives 300 x 40 at the corner of the
    // 300-point-wide page.
    EXPECT_EQ(window.GetPlacedImages()[0].pageRect, (ui::UiRect{0, 0, 300, 40}));
}

// A signature on white paper and one on a transparent sheet: both are placed from a transparent
// copy through which the page shows, with their ink kept.
struct SignatureCase {
    const char* name;
    // Writes a signature picture of the given size to the path; the two rows differ only in this
    // writer.
    void (*write)(const std::wstring& path, int width, int height);
};

// Each row runs the signature test once; its name becomes the instance's suffix.
const SignatureCase kSignatures[] = {
    {"WhitePaper", uitest::WriteSignaturePng},
    {"TransparentSheet", uitest::WriteSignatureOnTransparentPng},
};

class PdfViewSignatureTest : public PdfViewWndTest, public testing::WithParamInterface<SignatureCase> {};

TEST_P(PdfViewSignatureTest, IsPlacedFromATransparentCopyThatKeepsItsInk) {
    uitest::WriteMarkedPdf(File("form.pdf"), SmallPages(1));
    GetParam().write(File("sign.png"), 90, 60);
    Open(File("form.pdf"));
    ASSERT_TRUE(AddPicture(*driver, window, L"add_sign_btn", File("sign.png")));
    // Only one dialog was opened, the picture chooser, and it offers just one filter.
    ASSERT_EQ(driver->FileDialogs().size(), 1u);
    ASSERT_EQ(driver->FileDialogs()[0].filters.size(), 1u);
    EXPECT_EQ(driver->FileDialogs()[0].filters[0].description, L"图片文件 (*.png)") << "no JPEG for a signature";
    EXPECT_EQ(driver->FileDialogs()[0].title, L"选择图片文件");
    ASSERT_EQ(window.GetPlacedImages().size(), 1u);
    const std::wstring copy = window.GetPlacedImages()[0].imagePath;
    // The placed path differs from the chosen file and exists on disk, so a copy was made.
    EXPECT_NE(copy, File("sign.png"));
    EXPECT_TRUE(FileExists(copy));
    // On screen the page's red shows through the paper of the signature; the stroke stays black.
    const ui::UiRect frame = Frames(window)[0]->GetRect();
    // (8, 8) inside the frame is signature paper, so with the copy's transparency the page's red
    // shows there: high red, low green.
    const ui::UiColor paper = driver->PixelAt(window, {frame.left + 8, frame.top + 8});
    EXPECT_GT(paper.Red(), 200);
    EXPECT_LT(paper.Green(), 60);
    // (45, 30) is the centre of the 90 x 60 frame, on the stroke, whose red stays low.
    const ui::UiColor stroke = driver->PixelAt(window, {frame.left + 45, frame.top + 30});
    EXPECT_LT(stroke.Red(), 60);

    // And so it is stamped: at 0, 0, 90 x 60 points over the page's red.
    driver->AnswerNextFileDialog({File("signed.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功");
    // The stamp covers 0, 0 to 90, 60; its paper points (8, 8) and (80, 50) stay red, and the
    // stroke point's red byte must be under 0x60.
    EXPECT_EQ(uitest::RenderedPixel(File("signed.pdf"), 0, 8, 8), kRed);
    EXPECT_EQ(uitest::RenderedPixel(File("signed.pdf"), 0, 80, 50), kRed);
    EXPECT_LT(uitest::RenderedPixel(File("signed.pdf"), 0, 45, 30) >> 16, 0x60u) << "the stroke is ink";
}

INSTANTIATE_TEST_SUITE_P(Sheets, PdfViewSignatureTest, testing::ValuesIn(kSignatures),
                         [](const auto& info) { return std::string(info.param.name); });

// The thumbnail list answers Home and End like a desktop list: the first or the last page is
// selected, scrolled into view and shown large, and the keys keep working from there.
TEST_F(PdfViewWndTest, HomeAndEndGoToTheFirstAndTheLastPage) {
    uitest::WriteMarkedPdf(File("long.pdf"), SmallPages(12));
    Open(File("long.pdf"));
    // A real click on the thumbnail's centre after layout, so the list item is selected as a
    // user's click would select it before the first key.
    const auto clickThumbnail = [&](size_t index) {
        window.ArrangeIfNeeded();
        ui::Control* item = list->GetItemForElement(index);
        ASSERT_NE(item, nullptr);
        const ui::UiRect r = item->GetRect();
        ASSERT_TRUE(driver->ClickAt(window, {r.left + r.Width() / 2, r.top + r.Height() / 2}));
    };
    clickThumbnail(1);
    ASSERT_EQ(window.GetCurrentPage(), 1);
    // Page 12's item is not in view yet, so End has to scroll it there.
    ASSERT_EQ(list->GetItemForElement(11), nullptr) << "the last page starts out of view";

    struct Step {
        ui::Key key;
        int page;
    };
    // End comes again after Home to show the keys still work from the page the previous key went
    // to.
    for (const Step& step : {Step{ui::Key::End, 11}, Step{ui::Key::Home, 0}, Step{ui::Key::End, 11}}) {
        ASSERT_TRUE(driver->PressKey(window, step.key));
        driver->ProcessEvents();
        EXPECT_EQ(window.GetCurrentPage(), step.page);
        EXPECT_TRUE(window.IsItemSelected(static_cast<size_t>(step.page)));
        ui::Control* shown = list->GetItemForElement(static_cast<size_t>(step.page));
        ASSERT_NE(shown, nullptr) << "scrolled into view";
        EXPECT_EQ(window.GetFocusControl(), shown) << "the focus follows, so the next key works";
        const ui::UiRect view = list->GetRect();
        // The item must lie wholly inside the list's rect, top and bottom, not just partly in
        // view.
        EXPECT_GE(shown->GetRect().top, view.top);
        EXPECT_LE(shown->GetRect().bottom, view.bottom);
    }
}

TEST_F(PdfViewWndTest, ASecondFileDropsEveryPictureOfTheFirst) {
    uitest::WriteMarkedPdf(File("first.pdf"), SmallPages(2));
    uitest::WriteMarkedPdf(File("second.pdf"), SmallPages(3));
    uitest::WriteColourPng(File("green.png"), 100, 50, kGreen);
    Open(File("first.pdf"));
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("green.png")));
    ASSERT_TRUE(list->SelectItem(1));
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("green.png")));
    ASSERT_EQ(window.GetPlacedImages().size(), 2u);

    Open(File("second.pdf"));
    // Opening the second file drops the placed pictures of the first one and their frames.
    EXPECT_TRUE(window.GetPlacedImages().empty());
    EXPECT_TRUE(Frames(window).empty());
    EXPECT_EQ(window.GetItemCount(), 3u);
    ASSERT_TRUE(list->SelectItem(1));
    EXPECT_TRUE(Frames(window).empty()) << "page 2 of the new file has no picture of the old one";

    driver->AnswerNextFileDialog({File("out.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"成功");
    // A green picture at the page's corner would cover (10, 10), so these colours show that no
    // picture of the first file was stamped on any page of the second.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(uitest::RenderedPixel(File("out.pdf"), page, 10, 10), page == 0 ? kRed : kBlue) << "page " << page + 1;
}

TEST_F(PdfViewWndTest, RemovingTheFileEmptiesTheWindowAndTheAddButtonsWaitForAPage) {
    uitest::WriteMarkedPdf(File("form.pdf"), SmallPages(1));
    uitest::WriteColourPng(File("green.png"), 100, 50, kGreen);
    // With no page shown, asking to add a picture opens no file dialog.
    window.AddImage(false);
    EXPECT_TRUE(driver->FileDialogs().empty()) << "no page shown: nothing to add to";
    Open(File("form.pdf"));
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("green.png")));
    ASSERT_TRUE(driver->Click(window, L"removeFile_btn"));
    EXPECT_TRUE(window.GetPlacedImages().empty());
    // With no file, the current page is -1 and the page view has no picture.
    EXPECT_EQ(window.GetCurrentPage(), -1);
    EXPECT_EQ(PagePicture(window), L"");
    EXPECT_FALSE(driver->Find(window, L"pdf_box")->IsVisible());
    EXPECT_TRUE(driver->Find(window, L"upload_box")->IsVisible());
    window.AddImage(true);
    // Once a page is shown again after re-opening, the request is expected to open the chooser;
    // here no page is shown and the dialog count is 1.
    EXPECT_EQ(driver->FileDialogs().size(), 1u) << "the add buttons wait for a page again";
}

TEST_F(PdfViewWndTest, APictureThatCannotBeReadIsNotPlaced) {
    uitest::WriteMarkedPdf(File("form.pdf"), SmallPages(1));
    uitest::WriteBytes(File("broken.png"), "not a picture");
    Open(File("form.pdf"));
    RecordBoxes();
    ASSERT_TRUE(AddPicture(*driver, window, L"add_img_btn", File("broken.png")));
    ASSERT_EQ(boxes.size(), 1u);
    // The unreadable picture gets this message and leaves neither a placed image nor a frame.
    EXPECT_EQ(boxes[0].text, L"图片文件读取失败");
    EXPECT_TRUE(window.GetPlacedImages().empty());
    EXPECT_TRUE(Frames(window).empty());
}

TEST_F(PdfViewWndTest, SavingNeedsAFileAndAnOutput) {
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    // Saving with no file open is refused with this message before any dialog.
    EXPECT_EQ(boxes[0].text, L"请选择要编辑的PDF文件");
    uitest::WriteMarkedPdf(File("form.pdf"), SmallPages(1));
    Open(File("form.pdf"));
    // An empty answer is a cancelled save dialog, which brings the second message.
    driver->AnswerNextFileDialog({});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"请选择要保存的PDF文件");
}

}  // namespace
