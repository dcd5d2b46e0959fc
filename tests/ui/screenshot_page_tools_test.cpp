// Pictures of the crop and add-image windows in use for the documentation. They are taken only
// when PZ_SCREENSHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb for the
// committed ones); otherwise the test is skipped.

#include <cstdlib>
#include <string>

#include "kit/control/rich_edit.h"
#include "kit/host/window_service.h"
#include "kit/control/virtual_list_box.h"
#include "tests/ui/page_test_files.h"
#include "tests/ui/tool_window_test.h"
#include "ui/crop_wnd.h"
#include "ui/draggable_control_ui.h"
#include "ui/pdf_view_wnd.h"

namespace {

// An A5 page that looks like a letter: a title bar, lines of text and a box for the signature.
uitest::MarkedPage LetterPage(unsigned accent) {
    uitest::MarkedPage page;
    page.width = 420;
    page.height = 595;
    page.x0 = 40;
    page.y0 = 40;
    page.x1 = 380;
    page.y1 = 70;
    page.rgb = accent;
    std::string lines = "0.78 0.80 0.84 rg";
    for (int line = 0; line < 14; ++line) {
        const int top = 110 + line * 22;
        const int width = line % 4 == 3 ? 200 : 340;
        lines += " 40 " + std::to_string(595 - top - 8) + " " + std::to_string(width) + " 8 re f";
    }
    lines += " 0.4 0.42 0.45 RG 1 w 240 90 140 60 re S";
    page.content = lines;
    return page;
}

class ScreenshotPageTools : public ToolWindowTest {
protected:
    void SetUp() override {
        const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
        if (!folder || !*folder)
            GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
        base = folder;
        ToolWindowTest::SetUp();
    }
    // Makes and shows the window as its card does, titled `title`.
    void Show(ui::WindowImplBase& window, const std::wstring& title) {
        ui::WindowCreateParam param;
        param.title = title;
        ASSERT_TRUE(ui::CreateNativeWindow(window, param));
        window.ShowWindow();
    }

    std::string base;
};

TEST_F(ScreenshotPageTools, ScreenshotOfTheCropWindow) {
    uitest::WriteMarkedPdf(File("contract.pdf"), {LetterPage(0x2F6BFF), LetterPage(0x34A853)});
    CCropWnd window;
    Show(window, L"剪裁");
    window.AddFile(File("contract.pdf"));
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"crop_x_edit", L"30"}, {L"crop_y_edit", L"30"}, {L"crop_width_edit", L"360"}, {L"crop_height_edit", L"420"}};
    for (const auto& [name, value] : values)
        driver->Find<ui::RichEdit>(window, name)->SetText(value);
    driver->WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(driver->SavePicture(window, base + "/crop-window.png"));
    CloseWindow(window);
}

TEST_F(ScreenshotPageTools, ScreenshotOfTheAddImageWindow) {
    uitest::WriteMarkedPdf(File("contract.pdf"), {LetterPage(0x2F6BFF), LetterPage(0x34A853), LetterPage(0xE5484D)});
    uitest::WriteSignaturePng(File("signature.png"), 150, 60);
    CPdfViewWnd window;
    Show(window, L"添加图片");
    window.AddFile(File("contract.pdf"));
    RunTasks();
    driver->AnswerNextFileDialog({File("signature.png")});
    ASSERT_TRUE(driver->Click(window, L"add_sign_btn"));
    ASSERT_EQ(window.GetPlacedImages().size(), 1u);
    CDraggableControlUI* frame = window.GetPlacedImages()[0].control;
    ASSERT_NE(frame, nullptr);
    const ui::UiRect start = frame->GetRect();
    const ui::UiRect page = window.GetPageView()->GetBkImageRect();
    const ui::UiPoint middle{start.left + start.Width() / 2, start.top + start.Height() / 2};
    // Into the signature box of the letter (310, 475 from the page's corner), as drawn.
    const double scale = static_cast<double>(page.Width()) / 420;
    const ui::UiPoint target{page.left + static_cast<int>(310 * scale), page.top + static_cast<int>(475 * scale)};
    ASSERT_TRUE(driver->Drag(window, middle, target, 6));
    driver->MoveTo(window, {frame->GetRect().right - 2, frame->GetRect().bottom - 2});
    driver->WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(driver->SavePicture(window, base + "/add-image-window.png"));
    CloseWindow(window);
}

}  // namespace
