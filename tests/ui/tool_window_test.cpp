/*
 * Sets up and tears down the tool-window tests and gives them helpers to open and close windows,
 * drop files and answer message boxes. Every helper goes through the driver SetUp makes, so SetUp
 * must succeed first. TearDown checks that each box was answered, then destroys the worker, driver
 * and session in that order.
 */
#include "tests/ui/tool_window_test.h"

#include "app/app_context.h"
#include "app/text_util.h"
#include "kit/control/label.h"
#include "kit/host/window_service.h"
#include "pdf/ops/page_count.h"
#include "tests/app/test_context.h"
#include "ui/msg_box.h"

void ToolWindowTest::SetUp() {
    AppContextEnvironment environment = TestEnvironment(File("data"));
    environment.initCurl = true;  // the operation reports go out for real (to a stand-in)
    ASSERT_TRUE(CAppContext::Instance().Init(environment));
    ui::ResourceParam resources;
    resources.resourceFolder = Utf8ToWide(PZ_SOURCE_DIR);
    session = std::make_unique<ui::TestSession>(resources);
    ASSERT_TRUE(session->IsStarted()) << session->Error();
    driver = std::make_unique<ui::TestDriver>();
    worker = std::make_unique<TestWorkerThread>();
    ASSERT_TRUE(worker->Start());
    // The program shows this notice as its message box, like every other.
    SetPdfOpenFailureNotifier([](const std::wstring& title, const std::wstring& text) {
        ShowMsgBox(nullptr, title, text);
    });
}

void ToolWindowTest::TearDown() {
    SetPdfOpenFailureNotifier(nullptr);
    // Skipped when SetUp stopped before the driver was made; otherwise every box shown must have
    // been handled and no prepared answer left over, with the recorded boxes in the message.
    if (driver) {
        EXPECT_EQ(driver->UnansweredModals(), 0u) << "boxes: " << Describe(boxes);
        EXPECT_EQ(driver->PendingModalAnswers(), 0u) << "boxes: " << Describe(boxes);
    }
    // The worker, stopped by its destructor, goes first, then driver and session: the reverse of
    // how SetUp made them.
    worker.reset();
    driver.reset();
    session.reset();
}

bool ToolWindowTest::OpenWindow(ui::WindowImplBase& window) {
    ui::WindowCreateParam param;
    if (!ui::CreateNativeWindow(window, param))
        return false;
    window.ShowWindow();
    // Lets the host handle the show before the test touches the window.
    driver->ProcessEvents();
    return true;
}

void ToolWindowTest::CloseWindow(ui::Window& window) {
    // A window the test already closed is not closed twice; the wait then passes at once.
    if (!window.IsClosed())
        window.Close();
    EXPECT_TRUE(driver->WaitUntil([&window] { return window.IsClosed(); }));
}

bool ToolWindowTest::DropOn(ui::Window& window, const std::wstring& target, const std::vector<std::wstring>& paths) {
    ui::UiPoint centre;
    return driver->CentreOf(window, target, centre) && driver->DropFiles(window, paths, centre);
}

bool ToolWindowTest::DropInTheMiddle(ui::Window& window, const std::wstring& path) {
    const ui::UiSize size = window.GetClientSize();
    // Client coordinates: a 400 x 300 client area gets the drop at (200, 150).
    return driver->DropFiles(window, {path}, {size.cx / 2, size.cy / 2});
}

void ToolWindowTest::RecordBoxes(size_t count, unsigned answer) {
    for (size_t i = 0; i < count; ++i) {
        // Each handler serves one box, so with count 2 the next two boxes are recorded in order; a
        // missing title or text label leaves that field empty.
        driver->OnNextModal([this, answer](ui::Window& window) {
            ShownBox box;
            if (auto* title = dynamic_cast<ui::Label*>(window.FindControl(L"MessageTitle")))
                box.title = title->GetText();
            if (auto* text = dynamic_cast<ui::Label*>(window.FindControl(L"MessageText")))
                box.text = text->GetText();
            boxes.push_back(box);
            window.Close(answer);
        });
    }
}

std::string Describe(const std::vector<ShownBox>& boxes) {
    std::string text;
    for (const ShownBox& box : boxes)
        text.append("[").append(WideToUtf8(box.title)).append(" / ").append(WideToUtf8(box.text)).append("] ");
    // Gives "none" for no boxes, else entries such as "[Title / Text] ".
    return text.empty() ? "none" : text;
}
