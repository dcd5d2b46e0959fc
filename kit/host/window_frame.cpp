/*
 * Builds the soft drop shadow drawn around windows, plus the window's rounded shape and theme
 * colours. BlurredShadow fills the client's rounded rectangle, pushed down a little, onto a
 * transparent image that is kShadowMargin larger on each side, then blurs its alpha. ShadowPart
 * usually shrinks the client to a piece just big enough for the corners. MakeShadow widens that
 * piece to full size by repeating its middle column and row, and PaintShadow draws the same nine
 * bands straight from the piece. DesktopComposites tells whether translucency can be shown; the
 * colour helpers use fallbacks when the theme lacks an entry.
 */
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

// BlurAlpha gets half of this, scaled by the device pixel ratio and truncated: at ratio 1 the box
// radius is 5.
constexpr int kShadowBlur = 10;
constexpr int kShadowOffsetY = 3;
// BlurAlpha scales the blurred coverage by this, so a fully covered pixel (255) ends at alpha 46.
constexpr int kShadowAlpha = 46;  // of 255, at the darkest

#ifdef PZ_HAVE_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool X11Composites() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Not running on X11, or no connection, counts as not compositing.
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    const std::string name = "_NET_WM_CM_S0";
    // With only_if_exists set to 1, the reply holds XCB_ATOM_NONE when no client ever interned the
    // name. xcb allocates each reply with malloc, so each is released with std::free.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    // An owner of XCB_NONE means no compositing manager holds the selection for screen 0.
    const bool composites = owner->owner != XCB_NONE;
    std::free(owner);
    return composites;
}
#endif

// Three box blurs of the alpha channel come close to a Gaussian.
void BlurAlpha(QImage& image, int radius) {
    // A radius of zero or less returns at once, so the image keeps its full alpha and kShadowAlpha
    // is never applied.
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
            // Seeds the running sum for index 0, clamping positions past the edges to the edge
            // pixel. With radius 1 that is at(0)+at(0)+at(1), so edges are extended rather than
            // faded to zero.
            for (int i = -radius; i <= radius; ++i) sum += at(std::clamp(i, 0, inner - 1));
            for (int i = 0; i < inner; ++i) {
                out(i) = sum / (2 * radius + 1);
                // Slides the window one step, adding the sample entering at i+radius+1 and
                // dropping the one leaving at i-radius, both clamped to the line.
                sum += at(std::min(i + radius + 1, inner - 1)) - at(std::max(i - radius, 0));
            }
        }
        // After the swap the pass's result is in alpha and tmp is free for the next pass.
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
    // Wayland and offscreen are assumed to composite without asking. Any other platform, or xcb in
    // a build without PZ_HAVE_XCB, returns false.
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen")) return true;
#ifdef PZ_HAVE_XCB
    if (platform == QLatin1String("xcb")) return X11Composites();
#endif
    return false;
}

QImage BlurredShadow(QSize client, int radius, qreal devicePixelRatio) {
    // A ratio of zero or less is treated as 1.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QSize widget = client + QSize(2 * kShadowMargin, 2 * kShadowMargin);
    // The image is sized in device pixels; the painter's scale lets the path be given in window
    // pixels.
    QImage image(widget * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        QPainterPath path;
        // The shape is moved down by kShadowOffsetY, so more shadow shows below the window than
        // above it.
        path.addRoundedRect(QRectF(kShadowMargin, kShadowMargin + kShadowOffsetY, client.width(), client.height()),
                            radius, radius);
        painter.fillPath(path, Qt::black);
    }
    BlurAlpha(image, static_cast<int>(kShadowBlur * dpr / 2));
    image.setDevicePixelRatio(dpr);
    return image;
}

namespace {

// Where the part's middle column and row fall, in the part and in the whole shadow (pixels).
struct ShadowSlices {
    int midX, midY;    // the repeated column and row of the part
    int tailX, tailY;  // where the whole shadow goes on with the part's column midX (row midY)
};

ShadowSlices SlicesOf(QSize part, QSize whole) {
    const int midX = part.width() / 2;
    const int midY = part.height() / 2;
    return {midX, midY, whole.width() - (part.width() - midX), whole.height() - (part.height() - midY)};
}

}  // namespace

QImage ShadowPart(QSize client, int radius, qreal devicePixelRatio) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // How far the blur carries, in window pixels: three box passes of kShadowBlur / 2 each way.
    const int reach = static_cast<int>(std::ceil(3 * (kShadowBlur / 2 + 1) + 1 / dpr));
    // At ratio 1 the reach is ceil(3*6 + 1) = 19. A radius of 8 gives a corner of 27, so the piece
    // is at most 56 pixels wide and 59 high.
    const int corner = std::max(radius, 0) + reach;
    const QSize small(std::min(client.width(), 2 * corner + 2),
                      std::min(client.height(), 2 * corner + kShadowOffsetY + 2));
    // A client no larger than the piece, or any fractional ratio, gets the full blur.
    if (small == client || dpr != std::round(dpr)) return BlurredShadow(client, radius, dpr);
    return BlurredShadow(small, radius, dpr);
}

QImage MakeShadow(QSize client, int radius, qreal devicePixelRatio) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QImage part = ShadowPart(client, radius, dpr);
    const QSize whole = (client + QSize(2 * kShadowMargin, 2 * kShadowMargin)) * dpr;
    // A full-size part is returned as it is.
    if (part.size() == whole) return part;
    QImage image(whole, QImage::Format_ARGB32_Premultiplied);
    // Columns and rows left of (above) the part's middle are taken as they are, those right of
    // (below) it from the part's end; everything between repeats the part's middle column (row).
    const int partW = part.width();
    const int partH = part.height();
    const ShadowSlices s = SlicesOf(part.size(), whole);
    for (int y = 0; y < image.height(); ++y) {
        // Example: part height 60 and whole height 200 give midY 30 and tailY 170. Row 170 reads
        // part row 30, row 199 reads 59, and rows 30 to 169 repeat row 30.
        const int sy = y < s.midY ? y : (y >= s.tailY ? y - (image.height() - partH) : s.midY);
        const QRgb* from = reinterpret_cast<const QRgb*>(part.constScanLine(sy));
        QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::memcpy(to, from, sizeof(QRgb) * static_cast<size_t>(s.midX));
        std::fill(to + s.midX, to + s.tailX, from[s.midX]);
        // Copying starts at the part's midX column, so the last partW-midX columns end exactly at
        // the image's right edge.
        std::memcpy(to + s.tailX, from + s.midX, sizeof(QRgb) * static_cast<size_t>(partW - s.midX));
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

void PaintShadow(QPainter& painter, const QImage& part, QSize client, int radius) {
    const qreal dpr = part.devicePixelRatio();
    const QSize whole = (client + QSize(2 * kShadowMargin, 2 * kShadowMargin)) * dpr;
    // A full-size part needs no slicing.
    if (part.size() == whole) {
        painter.drawImage(QPoint(0, 0), part);
        return;
    }
    const ShadowSlices s = SlicesOf(part.size(), whole);
    // Bands of the whole shadow and where each comes from in the part, in pixels.
    const int xs[] = {0, s.midX, s.tailX, whole.width()};
    const int fromX[] = {0, s.midX, s.midX, part.width()};
    const int ys[] = {0, s.midY, s.tailY, whole.height()};
    const int fromY[] = {0, s.midY, s.midY, part.height()};
    // The middle piece lies under the opaque content when it keeps clear of its round corners.
    const int left = static_cast<int>(std::ceil(kShadowMargin * dpr));
    const int right = whole.width() - left;
    const int top = left;
    const int bottom = whole.height() - top;
    const int round = static_cast<int>(std::ceil(std::max(radius, 0) * dpr));
    const bool inside = s.midX >= left && s.tailX <= right && s.midY >= top && s.tailY <= bottom;
    const bool clearOfCorners = (s.midX >= left + round && s.tailX <= right - round) ||
                                (s.midY >= top + round && s.tailY <= bottom - round);
    const bool skipMiddle = inside && clearOfCorners;
    painter.save();
    // Without smoothing, the one-pixel middle column and row are repeated exactly instead of
    // blended with their neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1 && skipMiddle) continue;
            const int w = xs[column + 1] - xs[column];
            const int h = ys[row + 1] - ys[row];
            // Bands that come out empty are skipped.
            if (w <= 0 || h <= 0) continue;
            // The middle band takes one column (row) of the part, repeated.
            const QRectF source(fromX[column], fromY[row], column == 1 ? 1 : w, row == 1 ? 1 : h);
            // The target is in window pixels because the painter works in them; the source is in
            // the part's device pixels.
            const QRectF target(xs[column] / dpr, ys[row] / dpr, w / dpr, h / dpr);
            painter.drawImage(target, part, source);
        }
    }
    painter.restore();
}

QRegion RoundedRegion(QSize size, int radius) {
    if (radius <= 0) return QRegion(QRect(QPoint(0, 0), size));
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    // The curve is flattened into a polygon with integer points, so the corners are stepped, not
    // antialiased.
    return QRegion(path.toFillPolygon().toPolygon());
}

QColor ThemeColor(const wchar_t* name, QColor fallback) {
    UiColor color;
    // An entry found but empty also falls back.
    if (GlobalManager::Instance().Definitions().FindColor(name, color) && !color.IsEmpty()) {
        return QColor(color.Red(), color.Green(), color.Blue(), color.Alpha());
    }
    return fallback;
}

QColor WindowBackgroundColor() { return ThemeColor(L"window_bg", QColor(0xFF, 0xFF, 0xFF)); }

QColor WindowBorderColor() { return ThemeColor(L"window_border", QColor(0xDE, 0xE0, 0xE3)); }

}  // namespace ui
