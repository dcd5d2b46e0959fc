/*
 * Holds an edit field's text and flags, and paints that text itself unless a native editor covers
 * it. Typed text goes through FilterUserText and then SetText, which cuts it to the limit. A
 * multi-line read-only field scrolls its own text. The wheel, the keys and the BarInput in
 * HandleEvent all move it through SetScrollPos, which keeps m_scrollY within GetScrollRange,
 * invalidates and fires kEventScrollChange. Painting, the range and the thumb all measure with
 * ContentHeight, so the drawn text and the bar agree.
 */
#include "kit/control/rich_edit.h"

#include <algorithm>
#include <climits>

#include "kit/base/string_util.h"
#include "kit/control/scroll_bar.h"
#include "kit/window/window.h"

namespace ui {

RichEdit::RichEdit(Window* window) : LabelTemplate<Control>(window) {
    SetFixedWidth(SizeValue::Stretch());
    SetFixedHeight(SizeValue::Stretch());
    SetTabStop(true);
    SetCursorType(CursorType::IBeam);
}

void RichEdit::SetText(const std::wstring& text) {
    // Any different text starts again at the top; the comparison is made on the uncut text, before
    // the limit applies.
    if (text != GetText()) m_scrollY = 0;
    // With limit 5, "abcdefg" is stored as "abcde"; text at or under the limit passes through
    // unchanged.
    if (m_limit > 0 && static_cast<int>(text.size()) > m_limit) {
        LabelTemplate<Control>::SetText(text.substr(0, static_cast<size_t>(m_limit)));
        return;
    }
    LabelTemplate<Control>::SetText(text);
}

void RichEdit::SetPassword(bool password) {
    m_password = password;
    Invalidate();
}

void RichEdit::SetHostedEditor(bool hosted) {
    m_hostedEditor = hosted;
    Invalidate();
}

void RichEdit::SetLimitText(int limit) {
    m_limit = limit < 0 ? 0 : limit;
    // Lowering the limit below the current length re-sets the text so it is cut at once; a
    // negative limit is stored as 0, which means no limit.
    if (m_limit > 0 && static_cast<int>(GetText().size()) > m_limit) SetText(GetText());
}

void RichEdit::SetPromptText(const std::wstring& prompt) {
    m_prompt = prompt;
    Invalidate();
}

std::wstring RichEdit::FilterUserText(const std::wstring& text) const {
    std::wstring out;
    for (wchar_t c : text) {
        // Each character is checked on its own: in a number-only, single-line edit "1 2\n3a"
        // becomes "123", and only then is the result cut to the limit.
        if (m_numberOnly && (c < L'0' || c > L'9')) continue;
        if (!m_multiLine && (c == L'\r' || c == L'\n')) continue;
        out.push_back(c);
    }
    if (m_limit > 0 && static_cast<int>(out.size()) > m_limit) out.resize(static_cast<size_t>(m_limit));
    return out;
}

bool RichEdit::SetAttribute(const std::wstring& name, const std::wstring& value) {
    bool flag = false;
    if (name == L"password" || name == L"readonly" || name == L"multiline" || name == L"number_only") {
        if (!StringUtil::ParseBool(value, flag)) return false;
        if (name == L"password") SetPassword(flag);
        else if (name == L"readonly") m_readOnly = flag;
        else if (name == L"multiline") m_multiLine = flag;
        else m_numberOnly = flag;
        return true;
    }
    if (name == L"limit_text") {
        int limit = 0;
        if (!StringUtil::ParseInt(value, limit) || limit < 0) return false;
        SetLimitText(limit);
        return true;
    }
    if (name == L"prompt_text") {
        SetPromptText(value);
        return true;
    }
    if (name == L"prompt_text_id") {
        SetPromptText(LabelText::LangText(value));
        return true;
    }
    if (name == L"prompt_color") return ParseColor(value, m_promptColor);
    return LabelTemplate<Control>::SetAttribute(name, value);
}

void RichEdit::Activate() {
    if (!IsEnabled()) return;
    if (GetWindow()) GetWindow()->SetFocusControl(this);
    SendEvent(kEventClick);
}

std::wstring RichEdit::GetDisplayText() const {
    if (!m_password) return GetText();
    // One mask dot per stored character, so the masked text has the same length as the real one.
    return std::wstring(GetText().size(), L'\u25CF');
}

void RichEdit::PaintText(IRender& render) {
    if (m_hostedEditor) return;
    // The prompt shows only while the text is empty, and in its own colour rather than the text
    // colour.
    if (GetText().empty() && !m_prompt.empty()) {
        m_text.Paint(render, *this, m_prompt, m_promptColor);
        return;
    }
    if (!IsScrollingText()) {
        LabelTemplate<Control>::PaintText(render);
        return;
    }
    // The whole text laid out from its top, moved up by the scroll position and seen through the
    // control's inside.
    const UiRect view = GetRect().Deflate(GetPadding());
    const int range = GetScrollRange();
    // Clamped again here because the range follows the current rectangle and text, which may have
    // changed since the last SetScrollPos.
    const int offset = std::clamp(m_scrollY, 0, range);
    render.PushClip(view, 0);
    m_text.Paint(render, *this, GetDisplayText(), GetPaintTextColor(), offset, ContentHeight());
    render.PopClip();
    const UiRect thumb = scrollbar::ThumbRect(GetRect(), ContentHeight(), range, offset);
    // Drawn after PopClip, so the thumb at the right edge is not hidden by the padding that the
    // text clip leaves out.
    if (!thumb.IsEmpty()) render.FillRect(thumb, UiColor(0x66909399), scrollbar::kWidth / 2);
}

int RichEdit::ContentHeight() const {
    const UiRect& rect = GetRect();
    if (rect.IsEmpty() || GetText().empty()) return 0;
    // The text is measured at the control's width with an effectively unbounded height; half of
    // INT_MAX leaves headroom for additions during layout.
    return m_text.Estimate(*this, {rect.Width(), INT_MAX / 2}, GetDisplayText()).cy;
}

int RichEdit::GetScrollRange() const {
    if (!IsScrollingText()) return 0;
    return std::max(0, ContentHeight() - GetRect().Height());
}

void RichEdit::SetScrollPos(int pos) {
    const int clamped = std::clamp(pos, 0, GetScrollRange());
    if (clamped == m_scrollY) return;
    m_scrollY = clamped;
    Invalidate();
    SendEvent(kEventScrollChange, static_cast<size_t>(m_scrollY));
}

int RichEdit::LineStep() const {
    const int size = m_text.GetFont(*this).size;
    // A font size of 14 gives 21 pixels, and a missing or zero size falls back to 14 and also
    // gives 21; size 4 gives 6, which is raised to the floor of 8.
    return std::max(8, (size > 0 ? size : 14) * 3 / 2);
}

bool RichEdit::ScrollByWheel(int delta) {
    if (!IsScrollingText()) return false;
    const int before = m_scrollY;
    // Three lines a notch, as desktops scroll text.
    SetScrollPos(m_scrollY - delta * 3 * LineStep() / 120);
    return before != m_scrollY;
}

bool RichEdit::HandleKey(Key key, unsigned modifiers) {
    (void)modifiers;
    // Returns false without consuming the key when the text does not scroll or already fits.
    if (!IsScrollingText() || GetScrollRange() == 0) return false;
    // A page keeps one line of overlap: a 200-pixel control with a 21-pixel step pages by 179;
    // very short controls page by at least one line.
    const int page = std::max(LineStep(), GetRect().Height() - LineStep());
    switch (key) {
        case Key::Up: SetScrollPos(m_scrollY - LineStep()); return true;
        case Key::Down: SetScrollPos(m_scrollY + LineStep()); return true;
        case Key::PageUp: SetScrollPos(m_scrollY - page); return true;
        case Key::PageDown: SetScrollPos(m_scrollY + page); return true;
        case Key::Home: SetScrollPos(0); return true;
        case Key::End: SetScrollPos(GetScrollRange()); return true;
        default: return false;
    }
}

void RichEdit::HandleEvent(const EventArgs& args) {
    if (IsScrollingText()) {
        const int page = std::max(LineStep(), GetRect().Height() - LineStep());
        // The bar sees each event first, and the label still gets every event after it.
        const std::optional<int> pos = m_bar.Handle(args, GetRect(), ContentHeight(), GetScrollRange(), m_scrollY, page);
        if (pos) SetScrollPos(*pos);
    }
    LabelTemplate<Control>::HandleEvent(args);
}

}  // namespace ui
