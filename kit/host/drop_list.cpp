/*
 * Builds the popup list of a Combo from its items and current selection, then places it in global
 * screen coordinates. It opens below the combo, or above it when it would pass the screen's bottom
 * and there is room above. Choose closes the popup and passes the row to the combo, but only if
 * the combo's weak flag shows it still exists.
 */
#include "kit/host/drop_list.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

#include "kit/control/combo.h"
#include "kit/host/host_window.h"
#include "kit/host/qt_text.h"
#include "kit/host/window_frame.h"

namespace ui {

namespace {

// The same value sets the row height in the style sheet and in the popup-height calculation, so
// the two stay in step.
constexpr int kRowHeight = 32;
constexpr int kFrame = 6;  // border and padding around the rows

QString ColorName(const wchar_t* name, const char* fallback) {
    // HexArgb keeps the theme colour's alpha in the style sheet.
    return ThemeColor(name, QColor(QString::fromLatin1(fallback))).name(QColor::HexArgb);
}

QString ListStyle() {
    return QStringLiteral(
               "QListWidget { background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px; outline: 0; }"
               "QListWidget::item { height: %3px; padding-left: 8px; color: %4; border-radius: 4px; }"
               "QListWidget::item:hover { background: %5; }"
               "QListWidget::item:selected { background: %6; color: %7; }")
        .arg(ColorName(L"window_bg", "#FFFFFF"), ColorName(L"border", "#DEE0E3"))
        .arg(kRowHeight)
        .arg(ColorName(L"text", "#1F2329"), ColorName(L"hover_bg", "#F2F3F5"), ColorName(L"selection", "#E8F0FF"),
             ColorName(L"primary", "#2F6BFF"));
}

}  // namespace

DropList::DropList(HostWindow& host, Combo& combo)
    : QListWidget(&host), m_combo(combo), m_comboAlive(combo.GetWeakFlag()) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(ToQFont(combo.GetTextStyle().GetFont(combo)));
    setStyleSheet(ListStyle());
    for (size_t i = 0; i < combo.GetCount(); ++i) addItem(ToQString(combo.GetItemText(i)));
    if (combo.GetCurSel() != kInvalidIndex) setCurrentRow(static_cast<int>(combo.GetCurSel()));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Choose(row(item)); });

    const UiRect r = combo.GetRect();
    const QPoint below = host.mapToGlobal(host.ToWidget({r.left, r.bottom + 4}));
    const QPoint aboveTop = host.mapToGlobal(host.ToWidget({r.left, r.top - 4}));
    // With three items: 3*32 + 2*6 + 2 = 110, unless the combo's drop box height is smaller.
    const int height = std::min(combo.GetDropBoxHeight(), count() * kRowHeight + 2 * kFrame + 2);
    QRect geometry(below, QSize(std::max(r.Width(), 80), std::max(height, kRowHeight)));
    if (const QScreen* screen = host.screen()) {
        const QRect available = screen->availableGeometry();
        // The popup flips above only if it fits there; otherwise it stays below even when clipped.
        if (geometry.bottom() > available.bottom() && aboveTop.y() - geometry.height() >= available.top()) {
            geometry.moveBottom(aboveTop.y());
        }
    }
    setGeometry(geometry);
    show();
    // The scroll happens after show, so the selected row is in view when the popup opens.
    if (currentItem()) scrollToItem(currentItem());
}

void DropList::Choose(int row) {
    // Close comes first. With WA_DeleteOnClose, Qt deletes the widget later, so members can still
    // be used here.
    close();
    // currentRow() is -1 when no row is current, so Enter then just closes the popup.
    if (row < 0 || m_comboAlive.expired()) return;
    m_combo.SetCurSel(static_cast<size_t>(row));
}

void DropList::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Choose(currentRow());
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys keep the list's own navigation, such as arrows and paging.
    QListWidget::keyPressEvent(e);
}

}  // namespace ui
