// The shadow stretched from a small blurred part must be the shadow of the whole window.

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

#include "kit/host/window_frame.h"
#include "tests/ui/host_fixture.h"

namespace {

struct ShadowCase {
    const char* name;
    QSize client;
    int radius;
    qreal dpr;
};

const ShadowCase kShadowCases[] = {
    {"MainWindow", {1000, 680}, 8, 1},
    {"ToolWindowOnAHiDpiScreen", {760, 560}, 8, 2},
    {"FractionalScale", {400, 200}, 8, 1.5},
    {"SquareCorners", {300, 90}, 0, 1},
    {"NarrowerThanItsCorners", {40, 500}, 8, 1},
    {"TinyWindow", {10, 10}, 8, 1},
};

class WindowShadow : public HostTest, public testing::WithParamInterface<ShadowCase> {};

TEST_P(WindowShadow, StretchedEqualsBlurredWhole) {
    const ShadowCase& c = GetParam();
    const QImage stretched = ui::MakeShadow(c.client, c.radius, c.dpr);
    const QImage whole = ui::BlurredShadow(c.client, c.radius, c.dpr);
    ASSERT_EQ(stretched.size(), whole.size());
    EXPECT_EQ(stretched.devicePixelRatio(), whole.devicePixelRatio());
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            differing += stretched.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // Not trivially equal: the shadow is there, darkest under the window.
    EXPECT_GT(qAlpha(whole.pixel(whole.width() / 2, whole.height() - 1 - static_cast<int>(ui::kShadowMargin * c.dpr / 2))), 0);
}

// Painted from its part, the shadow is MakeShadow's wherever the window's content does not
// cover it: what is left out lies under the opaque content, clear of its round corners.
TEST_P(WindowShadow, PaintedFromThePartShowsTheSameAroundTheContent) {
    const ShadowCase& c = GetParam();
    const QImage whole = ui::MakeShadow(c.client, c.radius, c.dpr);
    QImage painted(whole.size(), QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(c.dpr);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        ui::PaintShadow(painter, ui::ShadowPart(c.client, c.radius, c.dpr), c.client, c.radius);
    }
    // The content's opaque area: its rectangle less a square of the corner radius at each corner.
    const int margin = static_cast<int>(std::ceil(ui::kShadowMargin * c.dpr));
    const int round = static_cast<int>(std::ceil(c.radius * c.dpr));
    const QRect content(margin, margin, whole.width() - 2 * margin, whole.height() - 2 * margin);
    const auto covered = [&](int x, int y) {
        if (!content.contains(x, y)) return false;
        const bool nearX = x < content.left() + round || x > content.right() - round;
        const bool nearY = y < content.top() + round || y > content.bottom() - round;
        return !(nearX && nearY);
    };
    int differing = 0;
    int leftOut = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (painted.pixel(x, y) == whole.pixel(x, y)) continue;
            if (covered(x, y) && painted.pixel(x, y) == 0) ++leftOut;
            else ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << leftOut << " pixels left out under the content";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowShadow, testing::ValuesIn(kShadowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
