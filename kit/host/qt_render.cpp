/*
 * Implements the kit's IRender by turning each drawing call into QPainter operations. Each call
 * that changes pen, brush, opacity or transform saves and restores the painter, so nothing leaks
 * into the next call. PushClip saves the painter and PopClip restores it, so the two must be
 * called in pairs and nest; each new clip intersects the one before. Empty rectangles, empty
 * colours, zero pen widths and zero fades draw nothing. Pictures come from HostImageCache and text
 * goes through PaintText.
 */
#include "kit/host/qt_render.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <qdrawutil.h>

#include <cmath>

#include "kit/host/host_images.h"
#include "kit/host/qt_text.h"

namespace ui {

namespace {

QPainterPath RoundedPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Any positive margin switches a picture to nine-grid drawing.
bool HasCorner(const UiMargin& m) { return m.left > 0 || m.top > 0 || m.right > 0 || m.bottom > 0; }

}  // namespace

QtRender::QtRender(QPainter& painter, qreal devicePixelRatio) : m_painter(painter), m_dpr(devicePixelRatio) {
    // Set once here, so these hints hold for every call made through this renderer.
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

void QtRender::PushClip(const UiRect& rect, int radius) {
    // Restored in PopClip; Qt::IntersectClip makes a nested clip only narrow the one outside it.
    m_painter.save();
    if (radius > 0) m_painter.setClipPath(RoundedPath(ToQRectF(rect), radius), Qt::IntersectClip);
    else m_painter.setClipRect(ToQRectF(rect), Qt::IntersectClip);
}

void QtRender::PopClip() { m_painter.restore(); }

void QtRender::FillRect(const UiRect& rect, UiColor color, int radius) {
    if (rect.IsEmpty() || color.IsEmpty()) return;
    if (radius <= 0) {
        m_painter.fillRect(ToQRectF(rect), ToQColor(color));
        return;
    }
    m_painter.fillPath(RoundedPath(ToQRectF(rect), radius), ToQColor(color));
}

void QtRender::DrawRect(const UiRect& rect, const UiPen& pen, int radius) {
    if (rect.IsEmpty() || pen.color.IsEmpty() || pen.width <= 0) return;
    // The line lies inside the rectangle: its centre is half a width in from each side.
    const qreal half = pen.width / 2.0;
    // For example, a 2-wide pen on a rectangle from 0 to 10 strokes along 1 and 9, so the ink
    // covers exactly 0 to 10.
    const QRectF inner = ToQRectF(rect).adjusted(half, half, -half, -half);
    QPen qpen(ToQColor(pen.color), pen.width);
    qpen.setJoinStyle(Qt::MiterJoin);
    if (pen.dashed) qpen.setDashPattern({4.0, 3.0});
    m_painter.save();
    m_painter.setPen(qpen);
    m_painter.setBrush(Qt::NoBrush);
    // The radius shrinks by half a width so the outer edge of the stroke keeps the requested
    // radius; radius 1 with width 4 clamps to 0.
    if (radius > 0) m_painter.drawRoundedRect(inner, std::max<qreal>(0, radius - half), std::max<qreal>(0, radius - half));
    else m_painter.drawRect(inner);
    m_painter.restore();
}

void QtRender::DrawText(const UiRect& rect, const std::wstring& text, UiColor color, const FontInfo& font,
                        unsigned format) {
    if (rect.IsEmpty() || text.empty() || color.IsEmpty()) return;
    m_painter.save();
    m_painter.setPen(ToQColor(color));
    PaintText(m_painter, ToQRectF(rect), ToQString(text), ToQFont(font), format);
    m_painter.restore();
}

void QtRender::DrawImage(const UiRect& dest, const ImageDrawInfo& image) {
    if (dest.IsEmpty() || image.path.IsEmpty() || image.fade == 0) return;
    const QRectF target = ToQRectF(dest);
    const bool whole = image.source.IsEmpty() && !HasCorner(image.corner) && !image.xTiled && !image.yTiled;
    // A whole picture is made at the device size it is shown at; parts, corners and tiles work in
    // the picture's own pixels.
    const QSize deviceSize = whole ? QSize(static_cast<int>(std::ceil(target.width() * m_dpr)),
                                           static_cast<int>(std::ceil(target.height() * m_dpr)))
                                   : QSize();
    // For a whole picture the device size is rounded up: a 100.5-wide target at a ratio of 1.5
    // asks for 151 pixels.
    const QImage picture = HostImageCache::Instance().Get(image.path, image.frame, deviceSize);
    if (picture.isNull()) return;

    m_painter.save();
    // Multiplied with the opacity already in force; a fade of 128 at full opacity draws at about
    // half.
    m_painter.setOpacity(m_painter.opacity() * image.fade / 255.0);
    // The rotation turns about the target's centre, in degrees, and affects only this picture
    // because of the save and restore.
    if (image.rotation != 0) {
        const QPointF centre = target.center();
        m_painter.translate(centre);
        m_painter.rotate(image.rotation);
        m_painter.translate(-centre);
    }
    // Corners take precedence over tiling and over the source part; the tiled branch ignores the
    // source part.
    if (HasCorner(image.corner)) {
        const UiMargin& c = image.corner;
        qDrawBorderPixmap(&m_painter, target.toRect(), QMargins(c.left, c.top, c.right, c.bottom),
                          QPixmap::fromImage(picture));
    } else if (image.xTiled || image.yTiled) {
        // Tiles start at the target's top-left and fill the whole target, in both directions
        // whenever either flag is set.
        m_painter.drawTiledPixmap(target, QPixmap::fromImage(picture));
    } else {
        const QRectF source = image.source.IsEmpty() ? QRectF(picture.rect()) : ToQRectF(image.source);
        // The source part is in the picture's own pixels and is scaled to fill the target.
        m_painter.drawImage(target, picture, source);
    }
    m_painter.restore();
}

}  // namespace ui
