// The program's icon: every window shows it (task bar, Alt+Tab), message boxes included.

#include <QApplication>
#include <QIcon>

#include "kit/host/host_application.h"
#include "kit/host/host_window.h"
#include "tests/ui/host_fixture.h"
#include "ui/msg_box.h"

namespace {

TEST_F(HostTest, EveryWindowShowsTheProgramsIcon)
{
    ui::HostApplication::SetApplicationIcon(L"public/logo.svg");
    ASSERT_FALSE(QApplication::windowIcon().isNull()) << "the icon picture was not read";
    EXPECT_FALSE(QApplication::windowIcon().pixmap(48, 48).isNull());

    bool boxHasIcon = false;
    driver->OnNextModal([&](ui::Window& box) {
        ui::HostWindow* host = ui::HostWindow::Of(&box);
        boxHasIcon = host != nullptr && !host->windowIcon().isNull() &&
                     host->windowIcon().cacheKey() == QApplication::windowIcon().cacheKey();
        box.Close(1);
    });
    ShowMsgBox(nullptr, L"提示", L"图标");
    EXPECT_TRUE(boxHasIcon);
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
