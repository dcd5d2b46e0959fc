// How a window's content reaches the screen: the picture it shows is the one of painting the
// content into a picture of its own, cut round at the corners and laid over the shadow; what it
// holds for that is the widget's own surface and nothing of the window's size besides.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <malloc.h>

#include <memory>
#include <string>

#include "kit/control/box.h"
#include "kit/host/host_window.h"
#include "kit/host/qt_render.h"
#include "kit/host/window_frame.h"
#include "tests/ui/host_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PZ_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PZ_TEST_ASAN 1
#endif
#ifdef PZ_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes the heap hands out now.
size_t HeapInUse() {
#ifdef PZ_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::string Layout(const char* window, const char* body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Window ") + window + ">\n" + body + "\n</Window>\n";
}

// A page of controls that reach into every corner: coloured bands, text, a button with a border.
const char* const kBusyBody = R"(<VBox bkcolor="#FFF5F6F8">
    <HBox height="48" bkcolor="#FF2F6BFF">
      <Label text="标题 Title" normal_text_color="#FFFFFFFF" valign="center" margin="12,0,0,0"/>
      <Control/>
      <Button width="40" height="40" bkcolor="#FFE5484D" border_round="6" valign="center"/>
    </HBox>
    <Label text="正文 Body text that runs on and on across the window" margin="12,8,0,0"/>
    <Control/>
    <HBox height="40" bkcolor="#FF34A853">
      <Button name="left_btn" width="120" text="左下" border_size="2" border_color="#FF1F2329" hot_color="#FFA8C1FF"/>
      <Control/>
      <Button name="right_btn" width="120" text="右下" border_size="2" border_color="#FF1F2329" hot_color="#FFA8C1FF"/>
    </HBox>
  </VBox>)";

struct PaintCase {
    const char* name;
    const char* window;       // the Window element's attributes
    const char* hoverControl; // a control under the pointer when the picture is taken, or empty
};

const PaintCase kPaintCases[] = {
    {"RoundCornersWithShadow", R"(size="600,400" round_corner="8" shadow="true")", ""},
    {"WideRoundCorners", R"(size="420,300" round_corner="20" shadow="true")", ""},
    {"SquareCornersWithShadow", R"(size="500,320" round_corner="0" shadow="true")", ""},
    {"NoShadow", R"(size="500,320" round_corner="8")", ""},
    {"HoveredButtonInACorner", R"(size="600,400" round_corner="8" shadow="true")", "left_btn"},
    {"SmallerThanTwoCorners", R"(size="30,30" round_corner="12" shadow="true")", ""},
};

// What the window looked like when its content was painted into a picture of its own, cut round
// at the corners and laid over the shadow.
QImage ThroughAPicture(ui::HostWindow& host, ui::Window& window) {
    const qreal dpr = host.devicePixelRatioF();
    const ui::UiRect rect = window.GetRoot()->GetRect();
    const QSize client(rect.Width(), rect.Height());
    const int radius = window.GetRoundCorner();
    const int margin = host.HasShadow() ? ui::kShadowMargin : 0;
    QImage content(client * dpr, QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(dpr);
    {
        QPainter painter(&content);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), client), ui::WindowBackgroundColor());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        ui::QtRender render(painter, dpr);
        window.Paint(render, {0, 0, client.width(), client.height()});
        if (host.HasShadow() && radius > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QPainterPath outside;
            outside.addRect(QRectF(0, 0, client.width(), client.height()));
            QPainterPath inside;
            inside.addRoundedRect(QRectF(0, 0, client.width(), client.height()), radius, radius);
            painter.fillPath(inside, Qt::black);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(outside.subtracted(inside), Qt::transparent);
        }
    }
    QImage whole(host.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(dpr);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    if (host.HasShadow()) painter.drawImage(QPoint(0, 0), ui::MakeShadow(client, radius, dpr));
    painter.drawImage(QPoint(margin, margin), content);
    if (!host.HasShadow()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ui::WindowBorderColor(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.5, 0.5, host.width() - 1, host.height() - 1), radius, radius);
    }
    return whole;
}

// Pixels that differ between two pictures; -1 for pictures of different sizes. With
// `onlyWhereExpectedIsOpaque`, `shown` is an opaque picture of the screen and only the pixels
// where `expected` is opaque count: the offscreen screen keeps a window's surface without an alpha
// channel, so what shows through the shadow and the cut corners there is whatever the surface
// held before.
int DifferingPixels(const QImage& shown, const QImage& expected, bool onlyWhereExpectedIsOpaque = false) {
    if (shown.size() != expected.size()) return -1;
    const QImage opaque = onlyWhereExpectedIsOpaque ? shown.convertToFormat(QImage::Format_RGB32) : shown;
    const QImage x = opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int differing = 0;
    for (int row = 0; row < y.height(); ++row)
        for (int column = 0; column < y.width(); ++column) {
            if (onlyWhereExpectedIsOpaque && qAlpha(y.pixel(column, row)) != 255) continue;
            differing += x.pixel(column, row) != y.pixel(column, row) ? 1 : 0;
        }
    return differing;
}

class WindowPaint : public HostTest, public testing::WithParamInterface<PaintCase> {
protected:
    std::unique_ptr<LayoutWindow> Open(const char* window, const char* body = kBusyBody) {
        auto opened = std::make_unique<LayoutWindow>(WriteLayout("paintTest.xml", Layout(window, body)));
        EXPECT_TRUE(ShowNew(*opened));
        return opened;
    }
};

TEST_P(WindowPaint, ShowsWhatPaintingThroughAPictureShowed) {
    const PaintCase& c = GetParam();
    const auto window = Open(c.window);
    ui::HostWindow* host = ui::HostWindow::Of(window.get());
    ASSERT_NE(host, nullptr);
    if (*c.hoverControl) {
        ASSERT_TRUE(driver->Hover(*window, ui::StringUtil::FromUtf8(c.hoverControl)));
    }
    host->SyncNow();
    const QImage expected = ThroughAPicture(*host, *window);
    // A whole paint of the window, as a screenshot takes it.
    EXPECT_EQ(DifferingPixels(host->grab().toImage(), expected), 0);
    // What the screen holds after the paints so far, the partial ones among them.
    driver->ProcessEvents();
    QScreen* screen = host->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DifferingPixels(screen->grabWindow(host->winId()).toImage(), expected, true), 0);
    window->Close();
    driver->ProcessEvents();
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPaint, testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A shown window holds the widget's surface for its content and no second picture of that size:
// every byte of a window-sized picture is memory the program touches before its first paint.
TEST_F(WindowPaint, AShownWindowKeepsNoSecondPictureOfItsContent) {
    const char* const big = R"(size="1600,1200" round_corner="8" shadow="true")";
    // The first window fills the caches every window shares (fonts, glyphs, layouts).
    auto first = Open(big);
    first->Close();
    driver->ProcessEvents();
    first.reset();

    const size_t before = HeapInUse();
    const auto window = Open(big);
    ui::HostWindow* host = ui::HostWindow::Of(window.get());
    ASSERT_NE(host, nullptr);
    host->repaint();
    driver->ProcessEvents();
    const size_t held = HeapInUse() - before;
    const size_t contentBytes = size_t{1600} * 1200 * 4;
    // The widget's surface is the content and the shadow's margin; a second picture would double it.
    EXPECT_LT(held, contentBytes * 3 / 2) << "the window holds " << held << " bytes";
    window->Close();
    driver->ProcessEvents();
}

}  // namespace
