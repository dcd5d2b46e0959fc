// The shadow stretched from a small blurred part must be the shadow of the whole window.

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Cases, WindowShadow, testing::ValuesIn(kShadowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
