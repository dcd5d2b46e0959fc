#include "kit/control/rich_edit.h"

#include "kit/base/string_util.h"
#include "kit/window/window.h"

namespace ui {

RichEdit::RichEdit(Window* window) : LabelTemplate<Control>(window) {
    SetFixedWidth(SizeValue::Stretch());
    SetFixedHeight(SizeValue::Stretch());
    SetTabStop(true);
    SetCursorType(CursorType::IBeam);
}

void RichEdit::SetText(const std::wstring& text) {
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
    if (m_limit > 0 && static_cast<int>(GetText().size()) > m_limit) SetText(GetText());
}

void RichEdit::SetPromptText(const std::wstring& prompt) {
    m_prompt = prompt;
    Invalidate();
}

std::wstring RichEdit::FilterUserText(const std::wstring& text) const {
    std::wstring out;
    for (wchar_t c : text) {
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
    return std::wstring(GetText().size(), L'\u25CF');
}

void RichEdit::PaintText(IRender& render) {
    if (m_hostedEditor) return;
    if (GetText().empty() && !m_prompt.empty()) {
        m_text.Paint(render, *this, m_prompt, m_promptColor);
        return;
    }
    LabelTemplate<Control>::PaintText(render);
}

}  // namespace ui
