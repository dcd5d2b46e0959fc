#pragma once
// The kit's painting interface over a QPainter: round rectangles, borders (solid or dashed),
// text in the fonts of the global definitions, and pictures (SVG, PNG, JPEG, GIF, BMP) with their
// source part, nine-grid corners, tiling, fade and rotation. UI thread only.

#include <QColor>
#include <QRectF>

#include "kit/render/render.h"

class QPainter;

namespace ui {

inline QColor ToQColor(UiColor color) { return QColor(color.Red(), color.Green(), color.Blue(), color.Alpha()); }
inline QRectF ToQRectF(const UiRect& r) { return QRectF(r.left, r.top, r.Width(), r.Height()); }

class QtRender : public IRender {
public:
    // `devicePixelRatio`: device pixels per window pixel, so pictures are made sharp for the screen.
    QtRender(QPainter& painter, qreal devicePixelRatio);

    void PushClip(const UiRect& rect, int radius) override;
    void PopClip() override;
    void FillRect(const UiRect& rect, UiColor color, int radius) override;
    void DrawRect(const UiRect& rect, const UiPen& pen, int radius) override;
    void DrawText(const UiRect& rect, const std::wstring& text, UiColor color, const FontInfo& font,
                  unsigned format) override;
    void DrawImage(const UiRect& dest, const ImageDrawInfo& image) override;

private:
    QPainter& m_painter;
    qreal m_dpr;
};

}  // namespace ui
