/*
 * Keeps the item texts and the selected index in step, and shows the selected text through the
 * label. Inserts and deletes shift the index so it stays on the same text. Every change of
 * selection goes through ShowSelectedText, which copies the chosen text into the label and
 * repaints. Only SetCurSel fires kEventSelect; deletions clear the selection silently.
 */
#include "kit/control/combo.h"

#include "kit/base/string_util.h"
#include "kit/window/window.h"

namespace ui {

Combo::Combo(Window* window) : LabelTemplate<Control>(window) {
    SetTabStop(true);
    SetCursorType(CursorType::Hand);
}

std::wstring Combo::GetItemText(size_t index) const {
    return index < m_items.size() ? m_items[index] : std::wstring();
}

size_t Combo::AddTextItem(const std::wstring& text) { return InsertTextItem(m_items.size(), text); }

size_t Combo::InsertTextItem(size_t index, const std::wstring& text) {
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), text);
    // Inserting at or before the selected item pushes it down one: with item 2 selected, an insert
    // at 1 makes the selection 3, while an insert at 3 leaves it at 2.
    if (m_curSel != kInvalidIndex && m_curSel >= index) ++m_curSel;
    return index;
}

bool Combo::DeleteItem(size_t index) {
    if (index >= m_items.size()) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_curSel == index) m_curSel = kInvalidIndex;
    else if (m_curSel != kInvalidIndex && m_curSel > index) --m_curSel;
    ShowSelectedText();
    return true;
}

void Combo::DeleteAllItems() {
    m_items.clear();
    m_curSel = kInvalidIndex;
    ShowSelectedText();
}

bool Combo::SetCurSel(size_t index) {
    if (index != kInvalidIndex && index >= m_items.size()) return false;
    if (index == m_curSel) return true;
    const size_t old = m_curSel;
    m_curSel = index;
    ShowSelectedText();
    // A missing old selection reaches handlers as lParam -1; clearing the selection passes
    // kInvalidIndex itself as wParam.
    SendEvent(kEventSelect, index, old == kInvalidIndex ? -1 : static_cast<intptr_t>(old));
    return true;
}

void Combo::ShowSelectedText() {
    // The shown text follows the selection without a text-change event of its own.
    if (m_text.SetText(GetItemText(m_curSel))) {
        Relayout();
        Invalidate();
    }
}

bool Combo::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"dropbox_height") {
        int height = 0;
        if (!StringUtil::ParseInt(value, height) || height <= 0) return false;
        m_dropBoxHeight = height;
        return true;
    }
    return LabelTemplate<Control>::SetAttribute(name, value);
}

void Combo::Activate() {
    if (!IsEnabled()) return;
    // A click callback that returns false keeps the list closed.
    if (!SendEvent(kEventClick)) return;
    if (GetWindow() && GetWindow()->GetHost()) GetWindow()->GetHost()->ShowDropList(*this);
}

}  // namespace ui
