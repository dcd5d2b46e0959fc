// The page preview: a page entry's picture shown modally, scaled into the window with its
// proportions kept and centred, whatever characters its path holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/text_util.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/image_wnd.h"
#include "ui/pdf_data_provider.h"

namespace {

// One picture per run: `file` is written at `width` by `height` pixels, and `name` becomes the
// test's name, so it must stay a plain identifier even where `file` holds blanks and quotes.
struct PreviewCase {
    const char* name;
    const char* file;
    int width;
    int height;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class ImagePreviewTest : public ToolWindowTest, public ::testing::WithParamInterface<PreviewCase> {};

// What the preview showed.
struct Seen {
    // Filled inside the modal callback, because the callback closes the window before PreviewPage
    // returns; the rects stay zero when no image_ctrl is found.
    bool shown = false;
    std::wstring title;
    ui::UiRect control;
    ui::UiRect picture;
    ui::UiSize natural;
};

}  // namespace

TEST_P(ImagePreviewTest, ShowsTheWholePictureScaledAndCentred) {
    const PreviewCase& c = GetParam();
    uitest::WritePng(File(c.file), c.width, c.height);
    CPdfDataProvider provider;
    // The single record makes file 0 exist; only the second of its two pictures is written here,
    // so reading back the written size after previewing index 1 shows the index picks the entry.
    provider.files.push_back(FileRecord{});
    provider.OnPageImagesLoaded(-1, 0, L"", L"", {File("other.png"), File(c.file)});

    Seen seen;
    driver->OnNextModal([&seen](ui::Window& window) {
        seen.shown = dynamic_cast<CImageWnd*>(&window) != nullptr;
        seen.title = window.GetText();
        if (ui::Control* image = window.FindControl(L"image_ctrl")) {
            seen.control = image->GetRect();
            seen.picture = image->GetBkImageRect();
            seen.natural = image->GetBkImageSize();
        }
        window.Close();
    });
    provider.PreviewPage(1, nullptr);

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, L"预览页面");
    // A natural size equal to the written one shows the file was found and decoded, also for the
    // paths holding apostrophes, quotes and blanks.
    EXPECT_EQ(seen.natural.cx, c.width) << "the picture was read";
    EXPECT_EQ(seen.natural.cy, c.height);
    const ui::UiRect& box = seen.control;
    const ui::UiRect& pic = seen.picture;
    ASSERT_GT(pic.right - pic.left, 0);
    ASSERT_GT(pic.bottom - pic.top, 0);
    // Inside the control, filling it in one direction, centred in both.
    EXPECT_GE(pic.left, box.left);
    EXPECT_GE(pic.top, box.top);
    EXPECT_LE(pic.right, box.right);
    EXPECT_LE(pic.bottom, box.bottom);
    // Slack is the room left on each axis; for a 600 by 400 control a 566 by 800 picture scales to
    // about 283 by 400, giving slackX 317 and slackY 0, so the minimum is 0, while 40 allows for
    // padding; the 2 pixels on centring absorb odd slack.
    const int slackX = (box.right - box.left) - (pic.right - pic.left);
    const int slackY = (box.bottom - box.top) - (pic.bottom - pic.top);
    EXPECT_LE(std::abs((pic.left - box.left) - (box.right - pic.right)), 2);
    EXPECT_LE(std::abs((pic.top - box.top) - (box.bottom - pic.bottom)), 2);
    EXPECT_TRUE(std::min(slackX, slackY) <= 40) << "fills the control in one direction (less its padding)";
    // Proportions kept.
    const double shown = static_cast<double>(pic.right - pic.left) / (pic.bottom - pic.top);
    const double own = static_cast<double>(c.width) / c.height;
    // Compared as a quotient so one tolerance fits every case: 12 by 30 has ratio 0.4, and a shown
    // ratio from 0.388 to 0.412 passes.
    EXPECT_NEAR(shown / own, 1.0, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImagePreviewTest,
    ::testing::Values(PreviewCase{"Portrait", "page.png", 566, 800},
                      PreviewCase{"VeryLarge", "large.png", 3000, 1200},
                      PreviewCase{"VerySmall", "small.png", 12, 30},
                      PreviewCase{"PathWithAnApostrophe", "Tom's page.png", 400, 300},
                      PreviewCase{"PathWithQuotesAndBlanks", "a ' b \" c 'x'.png", 300, 400}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

using ImageWndTest = ToolWindowTest;

// A provider with no files has no page picture at either index, so no preview may open; no answer
// is queued, so any window that did open would count as unanswered.
TEST_F(ImageWndTest, PreviewOfAnEntryThatIsGoneShowsNothing) {
    CPdfDataProvider provider;
    provider.PreviewPage(0, nullptr);
    provider.PreviewPage(-1, nullptr);
    EXPECT_EQ(driver->UnansweredModals(), 0u);
}
