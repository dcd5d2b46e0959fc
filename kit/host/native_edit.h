#pragma once
// A native line editor (QLineEdit) over a ui::RichEdit: it shows and edits the control's text with
// the control's font, colour, alignment, password mode, prompt and read-only flag, and follows
// the control's place and visibility. What the user types passes the control's FilterUserText
// and lands in RichEdit::SetText; text set from code shows in the editor. Tab, Enter and Escape go
// to the kit. UI thread only.

#include <QLineEdit>

#include <memory>

#include "kit/base/weak_callback.h"

namespace ui {

class HostWindow;
class RichEdit;

class NativeEdit {
public:
    NativeEdit(HostWindow& host, RichEdit& edit);
    ~NativeEdit();
    NativeEdit(const NativeEdit&) = delete;
    NativeEdit& operator=(const NativeEdit&) = delete;

    QLineEdit* Widget() const { return m_widget; }
    // Place, visibility, look and text from the control.
    void Sync();

private:
    void OnTextEdited(const QString& text);

    HostWindow& m_host;
    RichEdit& m_edit;
    std::weak_ptr<WeakFlag> m_editAlive;
    QLineEdit* m_widget;
};

}  // namespace ui
