// A picture of the file dialog as a user without the desktop's portal sees it: Qt's dialog in
// Chinese, starting in the home folder. Taken only when PZ_SCREENSHOT_DIR names a folder (run
// under Xvfb with QT_QPA_PLATFORM=xcb); otherwise skipped.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "app/dialogs.h"
#include "kit/host/dialog_service.h"
#include "tests/ui/host_fixture.h"

namespace {

TEST_F(HostTest, ScreenshotOfTheFileDialogInChinese)
{
    const char* folder = std::getenv("PZ_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "PZ_SCREENSHOT_DIR is not set";
    const QString path = QString::fromUtf8(folder) + QStringLiteral("/file-dialog.png");

    // The real dialog this time, not the driver's answer.
    ui::SetFileDialogHook(nullptr);
    bool saved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll.stop();
        QTimer::singleShot(500, dialog, [&saved, dialog, path] {
            saved = dialog->grab().save(path, "PNG");
            dialog->reject();
        });
    });
    poll.start(50);
    OpenFileDialog(nullptr, {{L"PDF格式 (*.pdf)", L"*.pdf;"}}, L"选择PDF文件");
    EXPECT_TRUE(saved);
}

}  // namespace
