/*
 * Sets up each host test: the data, settings and cache variables point below the test's temporary
 * folder, then a test session over the source resources and a driver are made, and teardown drops
 * them in the reverse order.
 */
#include "tests/ui/host_fixture.h"

#include <cstdlib>

// Fontconfig and D-Bus (used by the xcb platform for screenshots) keep their caches and
// connections until the process ends; the leak checker would count them.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line is one leak-checker rule of the form leak:<library>, so leaks whose stacks pass
    // through either library are not reported.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

ui::ResourceParam SourceResources()
{
    ui::ResourceParam param;
    // PZ_SOURCE_DIR is a build-time path in UTF-8 bytes, converted to the wide form the resource
    // loader takes.
    param.resourceFolder = ui::StringUtil::FromUtf8(PZ_SOURCE_DIR);
    return param;
}

void UseTemporaryFolders(const TempFolder& temp)
{
    // Each variable is set to a subfolder named after itself, overwriting any value inherited from
    // the environment.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        ::setenv(name, temp.Path(name).c_str(), 1);
    }
}

void HostTest::SetUp()
{
    // Runs before the session is made so that everything the session starts already sees the
    // temporary folders.
    UseTemporaryFolders(temp);
    session = std::make_unique<ui::TestSession>(SourceResources());
    ASSERT_TRUE(session->IsStarted()) << session->Error();
    driver = std::make_unique<ui::TestDriver>();
}

void HostTest::TearDown()
{
    // The driver goes first, in the reverse order of creation, since it was made after the session
    // started.
    driver.reset();
    session.reset();
}

std::wstring HostTest::WriteLayout(const std::string& name, const std::string& xml)
{
    return temp.Write(name, xml).wstring();
}

bool HostTest::ShowNew(ui::WindowImplBase& window, const ui::WindowCreateParam& param)
{
    if (!ui::CreateNativeWindow(window, param)) {
        return false;
    }
    window.ShowWindow(ui::ShowCommand::ShowNormal);
    // Lets the show take effect before the test looks at or drives the window.
    driver->ProcessEvents();
    return true;
}

void CountClicks(ui::Control* control, int& count)
{
    ASSERT_NE(control, nullptr);
    // The handler keeps a reference to `count`, so the counter must outlive every click the
    // control can still receive.
    control->AttachClick([&count](const ui::EventArgs&) {
        ++count;
        return true;
    });
}
