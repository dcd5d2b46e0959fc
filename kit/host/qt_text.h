#pragma once
// Text with Qt: the fonts of the global definitions as QFonts, and one line-breaking routine that
// both measuring and painting use, so "auto" sizes fit what is painted.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <string>

#include "kit/render/font_info.h"
#include "kit/render/text_measurer.h"

class QPainter;

namespace ui {

inline QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }
inline std::wstring ToWString(const QString& text) { return text.toStdWString(); }

// The font's family may name fallbacks, comma-separated ("Noto Sans CJK SC,WenQuanYi Micro Hei");
// the size is in pixels.
QFont ToQFont(const FontInfo& font);

// Lays `text` out in `font` for the TextFormat flags: single-line text keeps one line (line
// feeds become blanks), word-break text wraps at `width` (between words, inside a word only when
// it is wider than the line), other text breaks at line feeds only. Returns the size taken.
QSizeF LayoutText(QTextLayout& layout, const QString& text, const QFont& font, qreal width, unsigned format);

// A text laid out by LayoutText, and the size it takes.
struct LaidOutText {
    QTextLayout layout;
    QSizeF size;
};

// LayoutText's result for these arguments, kept for the next caller that asks the same: a
// window lays its texts out to measure them, again when it is laid out anew, and again to paint
// them. The texts laid out most recently are kept; they are dropped when the fonts change
// (ForgetLaidOutTexts). UI thread only.
std::shared_ptr<const LaidOutText> LaidOut(const QString& text, const QFont& font, qreal width, unsigned format);
// Drops the kept texts; for when fonts are added or removed.
void ForgetLaidOutTexts();

// Paints text into `rect` with the alignment and ellipsis of `format`, clipped to the rectangle.
void PaintText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, unsigned format);

class QtTextMeasurer : public TextMeasurer {
public:
    UiSize MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth, unsigned format) const override;
};

}  // namespace ui
