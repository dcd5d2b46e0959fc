/*
 * Keeps single or multiple selection, with each item's own selected flag as the only record of it;
 * the index queries rescan the items on every call. Clicks arrive through OnItemActivated. It
 * builds the wanted selection as a vector of flags, and ApplySelection then changes the items and
 * fires at most one kEventSelect. The Shift anchor is a raw item pointer checked through its weak
 * flag, so a removed anchor counts as absent.
 */
#include "kit/control/list_box.h"

#include <algorithm>

#include "kit/base/string_util.h"

namespace ui {

ListBox::ListBox(Window* window, std::unique_ptr<Layout> layout) : ScrollBox(window, std::move(layout)) {}

// Items that are not SelectableItem give null here and are skipped by every caller.
SelectableItem* ListBox::Selectable(size_t index) const { return dynamic_cast<SelectableItem*>(GetItemAt(index)); }

void ListBox::SetMultiSelect(bool multiSelect) {
    m_multiSelect = multiSelect;
    if (multiSelect) return;
    const size_t first = GetCurSel();
    for (size_t i = 0; i < GetItemCount(); ++i) {
        if (SelectableItem* item = Selectable(i); item && i != first) item->SetSelected(false);
    }
}

size_t ListBox::GetCurSel() const {
    for (size_t i = 0; i < GetItemCount(); ++i) {
        if (SelectableItem* item = Selectable(i); item && item->IsSelected()) return i;
    }
    return kInvalidIndex;
}

std::vector<size_t> ListBox::GetSelectedItems() const {
    std::vector<size_t> selected;
    for (size_t i = 0; i < GetItemCount(); ++i) {
        if (SelectableItem* item = Selectable(i); item && item->IsSelected()) selected.push_back(i);
    }
    return selected;
}

bool ListBox::IsItemSelected(size_t index) const {
    SelectableItem* item = Selectable(index);
    return item && item->IsSelected();
}

bool ListBox::SelectItem(size_t index) {
    SelectableItem* target = Selectable(index);
    if (!target) return false;
    const size_t old = GetCurSel();
    // `changed` is true when the target was not selected, or, in single selection, when another
    // item had to be deselected.
    bool changed = !target->IsSelected();
    if (!m_multiSelect) {
        for (size_t i = 0; i < GetItemCount(); ++i) {
            SelectableItem* item = Selectable(i);
            if (item && i != index && item->IsSelected()) {
                item->SetSelected(false);
                changed = true;
            }
        }
    }
    target->SetSelected(true);
    // lParam is -1 when nothing was selected before.
    if (changed) SendEvent(kEventSelect, index, old == kInvalidIndex ? -1 : static_cast<intptr_t>(old));
    return true;
}

bool ListBox::UnSelectItem(size_t index) {
    SelectableItem* item = Selectable(index);
    if (!item) return false;
    // An item that is already unselected returns true and fires no event.
    if (!item->IsSelected()) return true;
    item->SetSelected(false);
    SendEvent(kEventSelect, kInvalidIndex, static_cast<intptr_t>(index));
    return true;
}

void ListBox::ClearSelection() {
    for (size_t i = 0; i < GetItemCount(); ++i) {
        if (SelectableItem* item = Selectable(i)) item->SetSelected(false);
    }
}

size_t ListBox::AnchorIndex() const {
    if (m_anchor == nullptr || m_anchorAlive.expired()) return kInvalidIndex;
    return GetItemIndex(m_anchor);
}

void ListBox::ApplySelection(const std::vector<bool>& wanted, size_t clicked) {
    const size_t old = GetCurSel();
    bool changed = false;
    // The loop is bounded by both sizes, so a shorter `wanted` leaves the later items as they are.
    for (size_t i = 0; i < GetItemCount() && i < wanted.size(); ++i) {
        SelectableItem* item = Selectable(i);
        if (item == nullptr || item->IsSelected() == wanted[i]) continue;
        item->SetSelected(wanted[i]);
        changed = true;
    }
    if (!changed) return;
    // wParam is the clicked index only if that item ended up selected. A Ctrl+click that
    // deselected it reports kInvalidIndex.
    const size_t now = IsItemSelected(clicked) ? clicked : kInvalidIndex;
    SendEvent(kEventSelect, now, old == kInvalidIndex ? -1 : static_cast<intptr_t>(old));
}

void ListBox::OnItemActivated(Control& item, unsigned modifiers) {
    const size_t index = GetItemIndex(&item);
    if (index == kInvalidIndex) return;
    const bool shift = (modifiers & kModShift) != 0;
    const bool control = (modifiers & kModControl) != 0;
    // In single selection the modifiers are ignored.
    if (!m_multiSelect || (!shift && !control)) {
        // A plain click: that row alone, as in every desktop list.
        std::vector<bool> wanted(GetItemCount(), false);
        wanted[index] = true;
        ApplySelection(wanted, index);
    } else if (shift) {
        // Without a live anchor, the range starts and ends at the clicked item.
        const size_t anchor = AnchorIndex() != kInvalidIndex ? AnchorIndex() : index;
        std::vector<bool> wanted(GetItemCount(), false);
        if (control) {
            // Ctrl+Shift starts from the current selection. Plain Shift starts empty, so items
            // outside the range drop out. For example, anchor 2 and click 5 select items 2 to 5.
            for (size_t i = 0; i < wanted.size(); ++i) wanted[i] = IsItemSelected(i);
        }
        for (size_t i = std::min(anchor, index); i <= std::max(anchor, index); ++i) wanted[i] = true;
        ApplySelection(wanted, index);
        // Returning here keeps the anchor where it was.
        return;  // the range grows or shrinks from the same anchor
    } else {
        std::vector<bool> wanted(GetItemCount(), false);
        for (size_t i = 0; i < wanted.size(); ++i) wanted[i] = IsItemSelected(i);
        wanted[index] = !wanted[index];
        ApplySelection(wanted, index);
    }
    // Plain clicks and Ctrl+clicks make this item the new anchor.
    m_anchor = &item;
    m_anchorAlive = item.GetWeakFlag();
}

bool ListBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"multi_select") {
        bool multi = false;
        if (!StringUtil::ParseBool(value, multi)) return false;
        SetMultiSelect(multi);
        return true;
    }
    return ScrollBox::SetAttribute(name, value);
}

}  // namespace ui
