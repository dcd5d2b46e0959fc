/*
 * Turns kit fonts into QFonts and lays text out with one QTextLayout routine that both measuring
 * and painting use. Laid-out results are kept in a process-wide map keyed by text, font, width and
 * format; the map is emptied all at once when it reaches 256 entries or when ForgetLaidOutTexts is
 * called. PaintText shortens text with an ellipsis when asked, either on one line through font
 * metrics or by keeping the lines that fit and eliding the rest, then places the layout vertically
 * and draws it clipped to the rectangle. MeasureText rounds the laid-out size up to whole pixels.
 */
#include "kit/host/qt_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextOption>

#include <cmath>
#include <unordered_map>

#include "kit/render/render.h"

namespace ui {

namespace {

// Wider than any window: "no limit" for layouts that do not wrap.
constexpr qreal kUnlimitedWidth = 1e6;

// Carriage returns go first so a CRLF counts as one break: "a\r\nb" becomes "a b" on a single
// line, or two lines joined by a Unicode line separator, which QTextLayout breaks at inside one
// paragraph.
QString PrepareText(const QString& text, unsigned format) {
    QString prepared = text;
    prepared.remove(QLatin1Char('\r'));
    if (format & kTextSingleLine) {
        prepared.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    }
    return prepared;
}

// Word breaking is ignored when single-line is also asked for.
bool Wraps(unsigned format) { return (format & kTextWordBreak) && !(format & kTextSingleLine); }

// When both centre and right are set, centre wins.
Qt::Alignment HorizontalAlignment(unsigned format) {
    if (format & kTextCenter) return Qt::AlignHCenter;
    if (format & kTextRight) return Qt::AlignRight;
    return Qt::AlignLeft;
}

}  // namespace

QFont ToQFont(const FontInfo& info) {
    QFont font;
    QStringList families;
    // " A , ,B" yields the families A and B; when no family remains, the QFont keeps its default
    // family.
    for (const QString& family : ToQString(info.name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = family.trimmed();
        if (!trimmed.isEmpty()) families << trimmed;
    }
    if (!families.isEmpty()) font.setFamilies(families);
    // A size of zero or less falls back to 14 pixels.
    font.setPixelSize(info.size > 0 ? info.size : 14);
    font.setBold(info.bold);
    font.setItalic(info.italic);
    font.setUnderline(info.underline);
    font.setStrikeOut(info.strikeout);
    return font;
}

QSizeF LayoutText(QTextLayout& layout, const QString& text, const QFont& font, qreal width, unsigned format) {
    // A width of zero or less turns wrapping off even for word-break text.
    const bool wrap = Wraps(format) && width > 0;
    layout.setText(PrepareText(text, format));
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(HorizontalAlignment(format));
    layout.setTextOption(option);
    // A non-wrapping text with a positive width still gets that width as its line width, so centre
    // and right alignment work inside it.
    const qreal lineWidth = wrap ? width : (width > 0 ? width : kUnlimitedWidth);
    qreal y = 0;
    qreal widest = 0;
    layout.beginLayout();
    // Lines are created until the text is used up, each placed directly below the one before.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

namespace {

// Texts laid out at most; past it the kept ones are dropped and keeping starts over.
constexpr size_t kMaxLaidOutTexts = 256;

// Width is compared as an exact qreal, so 99.5 and 100 are separate entries.
struct LaidOutKey {
    QString text;
    QString font;
    qreal width;
    unsigned format;
    bool operator==(const LaidOutKey& other) const {
        return width == other.width && format == other.format && text == other.text && font == other.font;
    }
};

struct LaidOutKeyHash {
    size_t operator()(const LaidOutKey& key) const {
        return qHashMulti(0, key.text, key.font, key.width, key.format);
    }
};

std::unordered_map<LaidOutKey, std::shared_ptr<const LaidOutText>, LaidOutKeyHash>& LaidOutTexts() {
    static std::unordered_map<LaidOutKey, std::shared_ptr<const LaidOutText>, LaidOutKeyHash> texts;
    return texts;
}

}  // namespace

std::shared_ptr<const LaidOutText> LaidOut(const QString& text, const QFont& font, qreal width, unsigned format) {
    auto& texts = LaidOutTexts();
    // The key names the first family only; the fallbacks after it count too.
    LaidOutKey key{text, font.key() + QLatin1Char('|') + font.families().join(QLatin1Char(',')), width, format};
    if (const auto found = texts.find(key); found != texts.end()) return found->second;
    auto laidOut = std::make_shared<LaidOutText>();
    laidOut->size = LayoutText(laidOut->layout, text, font, width, format);
    // The whole map is emptied rather than the oldest entry; results already handed out stay alive
    // through the callers' shared pointers.
    if (texts.size() >= kMaxLaidOutTexts) texts.clear();
    texts.emplace(std::move(key), laidOut);
    return laidOut;
}

void ForgetLaidOutTexts() { LaidOutTexts().clear(); }

void PaintText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, unsigned format) {
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0) return;
    QString shown = text;
    // Single-line elision works on the prepared text, so line feeds have already become blanks
    // when the width is measured.
    if ((format & kTextEndEllipsis) && (format & kTextSingleLine)) {
        shown = QFontMetricsF(font).elidedText(PrepareText(text, format), Qt::ElideRight, rect.width());
    }
    std::shared_ptr<const LaidOutText> laidOut = LaidOut(shown, font, rect.width(), format);
    QSizeF size = laidOut->size;
    // Multi-line elision happens only when the laid-out height overflows the rectangle.
    if ((format & kTextEndEllipsis) && !(format & kTextSingleLine) && size.height() > rect.height()) {
        // Keep the lines that fit and end the last of them with an ellipsis.
        const QString prepared = PrepareText(text, format);
        int lastStart = 0;
        qreal used = 0;
        const QTextLayout& layout = laidOut->layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (i > 0 && used + line.height() > rect.height()) break;
            lastStart = line.textStart();
            used += line.height();
        }
        // Line separators in the tail become blanks so everything after the kept lines is squeezed
        // into the last line before eliding.
        const QString tail = prepared.mid(lastStart).replace(QChar::LineSeparator, QLatin1Char(' '));
        shown = prepared.left(lastStart) + QFontMetricsF(font).elidedText(tail, Qt::ElideRight, rect.width());
        // The shortened text is laid out anew; its earlier lines keep their separators and break
        // as before.
        laidOut = LaidOut(shown, font, rect.width(), format);
        size = laidOut->size;
    }
    qreal top = rect.top();
    // When the text is taller than the rectangle, centring or bottom alignment moves the top above
    // the rectangle, and the clip cuts it.
    if (format & kTextVCenter) top += (rect.height() - size.height()) / 2;
    else if (format & kTextBottom) top += rect.height() - size.height();
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font);
    // Horizontal alignment comes from the layout's text option, relative to the rectangle's left
    // edge.
    laidOut->layout.draw(&painter, QPointF(rect.left(), top));
    painter.restore();
}

UiSize QtTextMeasurer::MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth, unsigned format) const {
    if (text.empty()) return {};
    // A maxWidth of zero or less becomes 0, which lays out without wrapping.
    const QSizeF size = LaidOut(ToQString(text), ToQFont(font), maxWidth > 0 ? maxWidth : 0, format)->size;
    // Rounded up so a measured 10.2 becomes 11 and the painted text fits.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

}  // namespace ui
