#pragma once
// The frame of the kit's frameless windows: whether the desktop composites translucent windows
// (then a soft shadow surrounds them), the shadow picture, the mask and colours of the plain
// frame. UI thread only.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSize>

namespace ui {

// Room around the window's content for the shadow, in window pixels.
inline constexpr int kShadowMargin = 16;

// True when translucent windows show what lies behind them (Wayland, X11 with a compositing
// manager, the offscreen platform); false on a bare X server, where the frame is a 1 px border.
bool DesktopComposites();

// What the shadow is made of: a window just big enough to hold the corners and one plain row
// and column, blurred; the whole shadow repeats that row and column between the corners. On a
// fractional scale (where the corners' edges fall differently at every position) and for a
// window no bigger than its corners, the whole shadow itself.
QImage ShadowPart(QSize client, int radius, qreal devicePixelRatio);

// A soft shadow for content of `client` size with round corners of `radius`, as big as the
// widget (the content sits kShadowMargin in from each side), stretched from ShadowPart: the
// same pixels as BlurredShadow, at a fraction of the cost (it was a quarter of the start-up
// time).
QImage MakeShadow(QSize client, int radius, qreal devicePixelRatio);

// Paints MakeShadow at the widget's origin from `part` (ShadowPart of the same client, radius
// and scale), leaving out what the window's opaque content covers (all but its rounded corners):
// no window-sized picture is made or blended.
void PaintShadow(QPainter& painter, const QImage& part, QSize client, int radius);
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
