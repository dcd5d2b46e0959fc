// The program's icon: every window shows it (task bar, Alt+Tab), message boxes included.

#include <QApplication>
#include <QIcon>

#include "kit/host/host_application.h"
#include "kit/host/host_images.h"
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

// The icon is drawn only when asked for, and then as it was drawn at once before: the picture at
// 256 pixels, scaled by Qt to each size asked.
TEST_F(HostTest, TheIconShowsThePictureAtEverySize)
{
    ui::HostApplication::SetApplicationIcon(L"public/logo.svg");
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const ui::ResolvedPath path =
        ui::GlobalManager::Instance().Resources().ResolveImage(L"public/logo.svg", std::wstring());
    const QIcon drawnAtOnce(QPixmap::fromImage(ui::HostImageCache::Instance().Get(path, 0, QSize(256, 256))));
    for (const int side : {16, 32, 48, 64, 256}) {
        SCOPED_TRACE(side);
        const QImage shown = icon.pixmap(side, side).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown, drawnAtOnce.pixmap(side, side).toImage());
    }
    EXPECT_EQ(icon.availableSizes(), drawnAtOnce.availableSizes());
    QApplication::setWindowIcon(QIcon());
}

TEST_F(HostTest, AnIconThatCannotBeReadChangesNothing)
{
    QApplication::setWindowIcon(QIcon());
    ui::HostApplication::SetApplicationIcon(L"public/no-such-picture.svg");
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

}  // namespace
