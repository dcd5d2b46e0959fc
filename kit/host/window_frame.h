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
// widget (the content sits kShadowMargin in from each side).
QImage MakeShadow(QSize client, int radius, qreal devicePixelRatio);

// The region of a `size` rectangle with round corners (for windows without translucency).
QRegion RoundedRegion(QSize size, int radius);

// A colour of the global definitions by name, or `fallback` when it is not defined.
QColor ThemeColor(const wchar_t* name, QColor fallback);
// "window_bg" and "window_border", with the look's defaults.
QColor WindowBackgroundColor();
QColor WindowBorderColor();

}  // namespace ui
