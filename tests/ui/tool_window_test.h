#pragma once
// The set-up of the tool-window tests: the real Qt host offscreen on the program's own resources,
// the test driver, a worker registered as MiscThread, CAppContext on a temporary data folder, and
// the notice PdfGetPageCount shows as the program's message box. Message boxes are recorded
// and confirmed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/thread_ids.h"
#include "kit/host/test_driver.h"
#include "kit/thread/framework_thread.h"
#include "kit/window/window_impl_base.h"
#include "tests/app/temp_folder.h"

class TestWorkerThread : public ui::FrameworkThread {
public:
    TestWorkerThread() : ui::FrameworkThread(L"MiscThread", kMiscThread) {}
    ~TestWorkerThread() override { Stop(); }
};

struct ShownBox {
    std::wstring title;
    std::wstring text;
};

class ToolWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's folder.
    std::wstring File(const std::string& name) const { return temp.Wide(name); }
    // Runs the posted tasks of both threads until nothing new happens.
    void RunTasks() { driver->RunPendingTasks({kMiscThread}); }
    // Makes the native window of `window` (from its layout file, or the tree it already has) and
    // shows it; the test closes it with CloseWindow before the object goes.
    bool OpenWindow(ui::WindowImplBase& window);
    // Closes the window and waits until its native window is gone.
    void CloseWindow(ui::Window& window);
    // Drops files onto the middle of the control named `target`.
    bool DropOn(ui::Window& window, const std::wstring& target, const std::vector<std::wstring>& paths);
    // Drops a file onto the middle of the window, wherever its controls are.
    bool DropInTheMiddle(ui::Window& window, const std::wstring& path);
    // The next `count` message boxes are recorded in `boxes` and closed with `answer` (1 confirm).
    void RecordBoxes(size_t count = 1, unsigned answer = 1);

    TempFolder temp;
    std::unique_ptr<ui::TestSession> session;
    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<TestWorkerThread> worker;
    std::vector<ShownBox> boxes;
};

// A tool-window test with a window of kind `Wnd` shown before each test and closed after it.
template <typename Wnd>
class ShownWindowTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        ASSERT_TRUE(OpenWindow(window));
    }
    void TearDown() override {
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }

    Wnd window;
};

// The boxes as readable text for failure messages.
std::string Describe(const std::vector<ShownBox>& boxes);
