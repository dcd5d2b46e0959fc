#include "kit/host/window_frame.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#ifdef PZ_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include "kit/window/global_manager.h"

namespace ui {

namespace {

constexpr int kShadowBlur = 10;
constexpr int kShadowOffsetY = 3;
constexpr int kShadowAlpha = 46;  // of 255, at the darkest

#ifdef PZ_HAVE_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool X11Composites() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    const std::string name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    const bool composites = owner->owner != XCB_NONE;
    std::free(owner);
    return composites;
}
#endif

// Three box blurs of the alpha channel come close to a Gaussian.
void BlurAlpha(QImage& image, int radius) {
    if (radius <= 0) return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> tmp(alpha.size());
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> int& {
                return horizontal ? alpha[static_cast<size_t>(o) * w + i] : alpha[static_cast<size_t>(i) * w + o];
            };
            auto out = [&](int i) -> int& {
                return horizontal ? tmp[static_cast<size_t>(o) * w + i] : tmp[static_cast<size_t>(i) * w + o];
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += at(std::clamp(i, 0, inner - 1));
            for (int i = 0; i < inner; ++i) {
                out(i) = sum / (2 * radius + 1);
                sum += at(std::min(i + radius + 1, inner - 1)) - at(std::max(i - radius, 0));
            }
        }
        alpha.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[static_cast<size_t>(y) * w + x] * kShadowAlpha / 255;
            line[x] = qRgba(0, 0, 0, a);  // premultiplied black is all zero but the alpha
        }
    }
}

}  // namespace

bool DesktopComposites() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen")) return true;
#ifdef PZ_HAVE_XCB
    if (platform == QLatin1String("xcb")) return X11Composites();
#endif
    return false;
}

QImage BlurredShadow(QSize client, int radius, qreal devicePixelRatio) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QSize widget = client + QSize(2 * kShadowMargin, 2 * kShadowMargin);
    QImage image(widget * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(kShadowMargin, kShadowMargin + kShadowOffsetY, client.width(), client.height()),
                            radius, radius);
        painter.fillPath(path, Qt::black);
    }
    BlurAlpha(image, static_cast<int>(kShadowBlur * dpr / 2));
    image.setDevicePixelRatio(dpr);
    return image;
}

QImage MakeShadow(QSize client, int radius, qreal devicePixelRatio) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // How far the blur carries, in window pixels: three box passes of kShadowBlur / 2 each way.
    const int reach = static_cast<int>(std::ceil(3 * (kShadowBlur / 2 + 1) + 1 / dpr));
    const int corner = std::max(radius, 0) + reach;
    const QSize small(std::min(client.width(), 2 * corner + 2),
                      std::min(client.height(), 2 * corner + kShadowOffsetY + 2));
    // On a fractional scale the corners' edges fall differently at every position: no shortcut.
    if (small == client || dpr != std::round(dpr)) return BlurredShadow(client, radius, dpr);

    const QImage part = BlurredShadow(small, radius, dpr);
    QImage image(((client + QSize(2 * kShadowMargin, 2 * kShadowMargin)) * dpr), QImage::Format_ARGB32_Premultiplied);
    // Columns and rows left of (above) the part's middle are taken as they are, those right of
    // (below) it from the part's end; everything between repeats the part's middle column (row).
    const int partW = part.width();
    const int partH = part.height();
    const int midX = partW / 2;
    const int midY = partH / 2;
    const int tailX = image.width() - (partW - midX);
    const int tailY = image.height() - (partH - midY);
    for (int y = 0; y < image.height(); ++y) {
        const int sy = y < midY ? y : (y >= tailY ? y - (image.height() - partH) : midY);
        const QRgb* from = reinterpret_cast<const QRgb*>(part.constScanLine(sy));
        QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::memcpy(to, from, sizeof(QRgb) * static_cast<size_t>(midX));
        std::fill(to + midX, to + tailX, from[midX]);
        std::memcpy(to + tailX, from + midX, sizeof(QRgb) * static_cast<size_t>(partW - midX));
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

QRegion RoundedRegion(QSize size, int radius) {
    if (radius <= 0) return QRegion(QRect(QPoint(0, 0), size));
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

QColor ThemeColor(const wchar_t* name, QColor fallback) {
    UiColor color;
    if (GlobalManager::Instance().Definitions().FindColor(name, color) && !color.IsEmpty()) {
        return QColor(color.Red(), color.Green(), color.Blue(), color.Alpha());
    }
    return fallback;
}

QColor WindowBackgroundColor() { return ThemeColor(L"window_bg", QColor(0xFF, 0xFF, 0xFF)); }

QColor WindowBorderColor() { return ThemeColor(L"window_border", QColor(0xDE, 0xE0, 0xE3)); }

}  // namespace ui
