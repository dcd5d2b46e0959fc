#pragma once
// The text model of an edit field: its text, password mode, length limit, prompt text, read-only
// and number-only flags. The native editor (a QLineEdit placed over it by the host) types into it
// through FilterUserText and SetText; code calls SetText too. Either way kEventTextChange fires
// when the text changes. UI thread only.

#include "kit/control/label.h"
#include "kit/control/scroll_bar.h"

namespace ui {

class RichEdit : public LabelTemplate<Control> {
public:
    explicit RichEdit(Window* window = nullptr);

    std::wstring GetType() const override { return L"RichEdit"; }

    // Cut to the limit when there is one; fires kEventTextChange when the text changes.
    void SetText(const std::wstring& text) override;

    bool IsPassword() const { return m_password; }
    void SetPassword(bool password);
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsMultiLine() const { return m_multiLine; }
    void SetMultiLine(bool multiLine) { m_multiLine = multiLine; }
    bool IsNumberOnly() const { return m_numberOnly; }
    void SetNumberOnly(bool numberOnly) { m_numberOnly = numberOnly; }
    // Characters at most; 0: no limit.
    int GetLimitText() const { return m_limit; }
    void SetLimitText(int limit);
    const std::wstring& GetPromptText() const { return m_prompt; }
    void SetPromptText(const std::wstring& prompt);
    UiColor GetPromptColor() const { return m_promptColor; }

    // The host shows a native editor over the control, which then paints the text and the prompt
    // itself; the control keeps painting its background and border.
    bool HasHostedEditor() const { return m_hostedEditor; }
    void SetHostedEditor(bool hosted);

    // What typed text becomes: digits only for a number-only edit, no line feeds in a single-line
    // one, cut to the limit.
    std::wstring FilterUserText(const std::wstring& text) const;

    // A read-only multi-line edit is a text display the kit paints itself (wrapped). Text longer
    // than the control scrolls like any other long content: the wheel, a thin bar at the right
    // edge that can be dragged or pressed, and Up, Down, Page Up, Page Down, Home and End while
    // it has the focus. New text starts at the top.
    bool IsScrollingText() const { return m_multiLine && m_readOnly; }
    int GetScrollPos() const { return m_scrollY; }
    // The largest scroll position (0 when the text fits).
    int GetScrollRange() const;
    // Clamped to the range.
    void SetScrollPos(int pos);
    bool ScrollByWheel(int delta) override;
    bool HandleKey(Key key, unsigned modifiers) override;

    // "password", "readonly", "multiline", "number_only", "limit_text", "prompt_text",
    // "prompt_text_id", "prompt_color", then the label's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
    bool IsActivatable() const override { return false; }
    // A click gives it the focus.
    void Activate() override;

protected:
    std::wstring GetDisplayText() const override;
    void PaintText(IRender& render) override;
    void HandleEvent(const EventArgs& args) override;

private:
    bool m_password = false;
    bool m_readOnly = false;
    bool m_multiLine = false;
    bool m_numberOnly = false;
    int m_limit = 0;
    bool m_hostedEditor = false;
    std::wstring m_prompt;
    UiColor m_promptColor = UiColor(0xFF999999);

    // The text's full height at the control's width, padding included.
    int ContentHeight() const;
    // One line of the font: what Up and Down move.
    int LineStep() const;

    int m_scrollY = 0;
    scrollbar::BarInput m_bar;
};

}  // namespace ui
