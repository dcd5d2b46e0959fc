// Pictures of the merge, images-to-PDF, encrypt, decrypt and organizer windows with files in
// them, for the documentation. Taken only when PZ_SCREENSHOT_DIR names a folder (run under Xvfb
// with QT_QPA_PLATFORM=xcb for the committed ones); otherwise the test is skipped.

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/control/rich_edit.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/decrypt_wnd.h"
#include "ui/encrypt_wnd.h"
#include "ui/merge_image_wnd.h"
#include "ui/merge_wnd.h"
#include "ui/organizer_wnd.h"
#include "ui/pdf_item_ui.h"
#include "kit/control/virtual_list_box.h"

namespace {

// Adds a skip when no picture folder is set, and a Save helper that lets the window paint before
// taking its picture. SetUp runs the base fixture's SetUp before it checks PZ_SCREENSHOT_DIR, so a
// skipped test still has its fixture set up.
class ScreenshotToolWindows : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        const char* dir = std::getenv("PZ_SCREENSHOT_DIR");
        if (dir == nullptr || *dir == '\0')
            GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
        folder = dir;
    }
    // Runs the queued tasks first, so work started by added files can finish before the picture is
    // taken. A failed save is only an EXPECT, so the remaining pictures are still tried.
    void Save(ui::Window& window, const std::string& name) {
        RunTasks();
        // The condition never holds, so this always waits the whole 400 ms for the window to
        // paint.
        driver->WaitUntil([] { return false; }, 400);
        EXPECT_TRUE(driver->SavePicture(window, folder + "/" + name));
    }

    // A file in the test's folder; names in Chinese, as users' files are.
    std::wstring Named(const std::wstring& name) const { return temp.Wide() + L"/" + name; }

    // The picture folder from PZ_SCREENSHOT_DIR. It is set only when the test is not skipped.
    std::string folder;
};

TEST_F(ScreenshotToolWindows, ScreenshotsOfTheMergeAndPasswordWindows) {
    CMergeWnd merge;
    merge.SetText(L"合并");
    ASSERT_TRUE(OpenWindow(merge));
    const std::vector<std::wstring> pdfs = {Named(L"年度报告.pdf"), Named(L"附件一 合同.pdf"), Named(L"附件二 发票.pdf")};
    for (const std::wstring& pdf : pdfs)
        uitest::WriteNumberedPdf(pdf, 3);
    // The answer has to be queued before the click that opens the dialog, so the dialog takes
    // these three paths instead of waiting for a user.
    driver->AnswerNextFileDialog(pdfs);
    ASSERT_TRUE(driver->Click(merge, L"file_btn"));
    Save(merge, "merge-window.png");
    CloseWindow(merge);

    CMergeImageWnd images;
    images.SetText(L"图片转换PDF");
    ASSERT_TRUE(OpenWindow(images));
    const std::vector<std::wstring> scans = {Named(L"扫描 1.png"), Named(L"扫描 2.png"), Named(L"收据.png")};
    for (const std::wstring& scan : scans)
        uitest::WritePng(scan, 300, 400);
    driver->AnswerNextFileDialog(scans);
    ASSERT_TRUE(driver->Click(images, L"file_btn"));
    Save(images, "images-to-pdf-window.png");
    CloseWindow(images);

    CEncryptWnd encrypt;
    encrypt.SetText(L"添加密码");
    ASSERT_TRUE(OpenWindow(encrypt));
    // The file is added directly, without a file dialog. It is the first PDF written above.
    encrypt.AddFile(pdfs[0]);
    ASSERT_TRUE(driver->Type(encrypt, L"password_edit", L"secret"));
    Save(encrypt, "encrypt-window.png");
    CloseWindow(encrypt);

    CDecryptWnd decrypt;
    decrypt.SetText(L"删除密码");
    ASSERT_TRUE(OpenWindow(decrypt));
    decrypt.AddFile(pdfs[1]);
    Save(decrypt, "decrypt-window.png");
    CloseWindow(decrypt);
}

TEST_F(ScreenshotToolWindows, ScreenshotOfTheOrganizer) {
    COrganizerWnd organizer;
    organizer.SetText(L"PDF多功能工具");
    ASSERT_TRUE(OpenWindow(organizer));
    uitest::WriteNumberedPdf(Named(L"合同.pdf"), 7);
    organizer.AddFile(Named(L"合同.pdf"));
    // Lets the added file's queued work finish before one of its pages is rotated.
    RunTasks();
    organizer.RotatePageRight(1);
    // The pointer over the third page shows its toolbar.
    auto* list = driver->Find<ui::VirtualListBox>(organizer, L"pdflist");
    ASSERT_NE(list, nullptr);
    // Handles pending events so the list has items laid out before one is looked up by element.
    driver->ProcessEvents();
    ui::Control* item = list->GetItemForElement(2);
    ASSERT_NE(item, nullptr);
    const ui::UiRect r = item->GetRect();
    // The point is at the item's middle across and a third of the way down. For an item at top 200
    // that is 120 tall, y is 240.
    driver->MoveTo(organizer, {r.left + r.Width() / 2, r.top + r.Height() / 3});
    Save(organizer, "organizer-window.png");
    CloseWindow(organizer);
}

}  // namespace
