// The yardstick for pz_bench_start: the least a Qt Widgets program does to show a window, a
// frameless top-level window that paints itself once, after which the process ends at once, as
// pz_bench_start ends after the main window's first paint. Run it with QT_QPA_PLATFORM=offscreen.

#include <unistd.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

class HelloWindow : public QWidget {
public:
    HelloWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { resize(1000, 680); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Hello"));
        if (!painted) {
            painted = true;
            // Queued: runs once this paint is done.
            QMetaObject::invokeMethod(qApp, [] { _exit(0); }, Qt::QueuedConnection);
        }
    }

private:
    bool painted = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    HelloWindow window;
    window.show();
    return QApplication::exec();
}
