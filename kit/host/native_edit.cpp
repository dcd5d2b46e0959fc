/*
 * Keeps a frameless QLineEdit over a RichEdit: the constructor makes it a child of the host widget
 * and marks the RichEdit as having a hosted editor, Sync places and styles it from the control,
 * and OnTextEdited sends typed text back through the RichEdit's filter. KitLineEdit routes Enter,
 * Escape and Tab to the host window's kit key handling first and reports gaining focus to the
 * host. The RichEdit's weak flag is checked before the RichEdit is touched, since the control can
 * go away while the editor still exists.
 */
#include "kit/host/native_edit.h"

#include <QKeyEvent>
#include <QPalette>
#include <QRegion>

#include "kit/control/rich_edit.h"
#include "kit/control/scroll_box.h"
#include "kit/host/host_window.h"
#include "kit/host/qt_render.h"
#include "kit/host/qt_text.h"
#include "kit/host/window_frame.h"

namespace ui {

namespace {

// The editor's keys that belong to the kit: focus moves, the default button, ending a modal run.
class KitLineEdit : public QLineEdit {
public:
    KitLineEdit(HostWindow& host, RichEdit& edit, std::weak_ptr<WeakFlag> alive)
        : QLineEdit(&host), m_host(host), m_edit(edit), m_alive(std::move(alive)) {}

protected:
    // Enter and Escape reach the kit first (a default button, the end of a modal run); only when
    // HandleKitKey returns false does QLineEdit get them, and every other key goes straight to
    // QLineEdit.
    void keyPressEvent(QKeyEvent* e) override {
        const unsigned modifiers = KitModifiers(e->modifiers());
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (m_host.HandleKitKey(Key::Enter, modifiers)) return;
                break;
            case Qt::Key_Escape:
                if (m_host.HandleKitKey(Key::Escape, modifiers)) return;
                break;
            default:
                break;
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // Without the flag check, a focus-in arriving after the RichEdit is destroyed would hand
        // the host a dangling reference.
        if (!m_alive.expired()) m_host.EditFocused(m_edit);
    }
    // Returning true with the move done by the kit keeps Qt's own focus chain from choosing the
    // next widget.
    bool focusNextPrevChild(bool next) override {
        m_host.HandleKitKey(Key::Tab, next ? kModNone : kModShift);
        return true;
    }

private:
    HostWindow& m_host;
    RichEdit& m_edit;
    std::weak_ptr<WeakFlag> m_alive;
};

// The part of the control that scroll boxes around it leave visible.
UiRect VisiblePart(const Control& control) {
    UiRect visible = control.GetRect();
    // Only ScrollBox ancestors clip, and the walk stops as soon as nothing is left visible.
    for (const Box* parent = control.GetParent(); parent && !visible.IsEmpty(); parent = parent->GetParent()) {
        if (dynamic_cast<const ScrollBox*>(parent)) visible = visible.Intersect(parent->GetRect());
    }
    return visible;
}

Qt::Alignment Alignment(unsigned format) {
    Qt::Alignment align = Qt::AlignVCenter;
    if (format & kTextCenter) align |= Qt::AlignHCenter;
    else if (format & kTextRight) align |= Qt::AlignRight;
    else align |= Qt::AlignLeft;
    return align;
}

}  // namespace

NativeEdit::NativeEdit(HostWindow& host, RichEdit& edit)
    : m_host(host), m_edit(edit), m_editAlive(edit.GetWeakFlag()), m_widget(new KitLineEdit(host, edit, edit.GetWeakFlag())) {
    m_widget->setFrame(false);
    m_widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_widget->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0; }"));
    m_widget->setContextMenuPolicy(Qt::DefaultContextMenu);
    QObject::connect(m_widget, &QLineEdit::textEdited, m_widget, [this](const QString& text) { OnTextEdited(text); });
    m_edit.SetHostedEditor(true);
    m_widget->setText(ToQString(m_edit.GetText()));
    Sync();
}

NativeEdit::~NativeEdit() {
    if (!m_editAlive.expired()) m_edit.SetHostedEditor(false);
    // The editor may be inside one of its own signals (a text-change handler removed the control):
    // it is hidden now and deleted once that is over.
    m_widget->disconnect();
    m_widget->hide();
    m_widget->deleteLater();
}

void NativeEdit::OnTextEdited(const QString& text) {
    if (m_editAlive.expired()) return;
    const std::wstring typed = ToWString(text);
    const std::wstring filtered = m_edit.FilterUserText(typed);
    if (filtered != typed) {
        // The cursor moves back by the number of characters the filter removed, which assumes they
        // lay before it: "ab1c" with the cursor at 4, filtered to "abc", puts it at 4 - 1 = 3; max
        // keeps it from going below 0.
        const int cursor = m_widget->cursorPosition() - static_cast<int>(text.size() - ToQString(filtered).size());
        m_widget->setText(ToQString(filtered));
        m_widget->setCursorPosition(std::max(0, cursor));
    }
    // The kit text is set even when the filter changed nothing, so the control always holds what
    // the editor shows.
    m_edit.SetText(filtered);
}

void NativeEdit::Sync() {
    if (m_editAlive.expired()) return;
    const UiRect visible = VisiblePart(m_edit);
    const bool shown = m_edit.IsAttached() && m_edit.IsReallyVisible() && !visible.IsEmpty();
    if (!shown) {
        // Focus goes back to the host before hiding, so the keyboard is not left on an invisible
        // editor.
        if (m_widget->hasFocus()) m_host.setFocus(Qt::OtherFocusReason);
        m_widget->hide();
        return;
    }
    const LabelText& style = m_edit.GetTextStyle();
    const UiMargin& pad = m_edit.GetPadding();
    const UiMargin& textPad = style.GetPadding();
    const UiRect area = m_edit.GetRect().Deflate(
        {pad.left + textPad.left, pad.top + textPad.top, pad.right + textPad.right, pad.bottom + textPad.bottom});
    const QRect geometry(m_host.ToWidget({area.left, area.top}), QSize(area.Width(), area.Height()));
    if (m_widget->geometry() != geometry) m_widget->setGeometry(geometry);
    // The mask is in the editor's own coordinates: an area from x 10 to 110 whose visible part
    // ends at 60 gets a mask from 0 to 50.
    const UiRect clip = area.Intersect(visible);
    if (clip == area) {
        m_widget->clearMask();
    } else {
        m_widget->setMask(QRegion(clip.left - area.left, clip.top - area.top, clip.Width(), clip.Height()));
    }

    const QFont font = ToQFont(style.GetFont(m_edit));
    // Each property is compared before it is set, so a Sync that changes nothing does not repaint
    // or restyle the editor.
    if (m_widget->font() != font) m_widget->setFont(font);
    QPalette palette = m_widget->palette();
    const ControlState state = m_edit.IsEnabled() ? ControlState::Normal : ControlState::Disabled;
    palette.setColor(QPalette::Text, ToQColor(style.GetTextColor(m_edit, state)));
    palette.setColor(QPalette::PlaceholderText, ToQColor(m_edit.GetPromptColor()));
    palette.setColor(QPalette::Highlight, ThemeColor(L"primary", QColor(0x2F, 0x6B, 0xFF)));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    if (m_widget->palette() != palette) m_widget->setPalette(palette);
    if (m_widget->alignment() != Alignment(style.GetFormat())) m_widget->setAlignment(Alignment(style.GetFormat()));
    const QLineEdit::EchoMode echo = m_edit.IsPassword() ? QLineEdit::Password : QLineEdit::Normal;
    if (m_widget->echoMode() != echo) m_widget->setEchoMode(echo);
    m_widget->setReadOnly(m_edit.IsReadOnly());
    m_widget->setEnabled(m_edit.IsEnabled());
    const QString prompt = ToQString(m_edit.GetPromptText());
    if (m_widget->placeholderText() != prompt) m_widget->setPlaceholderText(prompt);
    const QString text = ToQString(m_edit.GetText());
    // Setting unchanged text would reset the cursor and selection, which would disturb typing on
    // each Sync after an edit.
    if (m_widget->text() != text) m_widget->setText(text);
    if (!m_widget->isVisible()) m_widget->show();
}

}  // namespace ui
