#pragma once
// Tests of the Qt host, the message box and the main window: the real host runs offscreen over
// the program's own resources folder, driven through ui::TestDriver. Data go to a temporary
// folder, never to the real home.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/base/string_util.h"
#include "kit/host/test_driver.h"
#include "kit/thread/framework_thread.h"
#include "kit/host/window_service.h"
#include "tests/app/temp_folder.h"

// The program's resources as a folder (no archive, no password).
ui::ResourceParam SourceResources();

// Points the data, settings and cache folders of the program, Qt and fontconfig below `temp`.
void UseTemporaryFolders(const TempFolder& temp);

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `xml` as a layout file in the temporary folder and returns its absolute path.
    std::wstring WriteLayout(const std::string& name, const std::string& xml);
    // Makes the window's native window and shows it; false when it cannot be made.
    bool ShowNew(ui::WindowImplBase& window, const ui::WindowCreateParam& param = {});

    TempFolder temp;
    std::unique_ptr<ui::TestSession> session;
    std::unique_ptr<ui::TestDriver> driver;
};

// Counts the control's clicks into `count`.
void CountClicks(ui::Control* control, int& count);

// A worker thread of the kit for tests, under identifier 7.
class TestWorker : public ui::FrameworkThread {
public:
    static constexpr int kId = 7;
    TestWorker() : ui::FrameworkThread(L"TestWorker", kId) {}
    ~TestWorker() override { Stop(); }
};

// A window built from a layout file given by its absolute path.
class LayoutWindow : public ui::WindowImplBase {
public:
    explicit LayoutWindow(std::wstring layoutPath) : m_path(std::move(layoutPath)) {}
    std::wstring GetLayoutFile() const override { return m_path; }

    std::vector<std::vector<std::wstring>> drops;
    int destroyedCalls = 0;

    void OnDropFiles(const std::vector<std::wstring>& paths) override { drops.push_back(paths); }

protected:
    void OnWindowDestroyed() override { ++destroyedCalls; }

private:
    std::wstring m_path;
};
