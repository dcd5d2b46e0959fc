#pragma once
// The frame of the kit's frameless windows: whether the desktop composites translucent windows
// (then a soft shadow surrounds them), the shadow picture, the mask and colours of the plain
// frame. UI thread only.

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

namespace ui {

// Room around the window's content for the shadow, in window pixels.
inline constexpr int kShadowMargin = 16;

// True when translucent windows show what lies behind them (Wayland, X11 with a compositing
// manager, the offscreen platform); false on a bare X server, where the frame is a 1 px border.
bool DesktopComposites();

// A soft shadow for content of `client` size with round corners of `radius`, as big as the
// widget (the content sits kShadowMargin in from each side). Blurs only a window just big enough
// to hold the corners and one plain row and column, and stretches that: the same pixels as
// BlurredShadow, at a fraction of the cost (it was a quarter of the start-up time). On a
// fractional scale it is BlurredShadow.
QImage MakeShadow(QSize client, int radius, qreal devicePixelRatio);
// The same shadow made by blurring the whole picture.
QImage BlurredShadow(QSize client, int radius, qreal devicePixelRatio);

// The region of a `size` rectangle with round corners (for windows without translucency).
QRegion RoundedRegion(QSize size, int radius);

// A colour of the global definitions by name, or `fallback` when it is not defined.
QColor ThemeColor(const wchar_t* name, QColor fallback);
// "window_bg" and "window_border", with the look's defaults.
QColor WindowBackgroundColor();
QColor WindowBorderColor();

}  // namespace ui
