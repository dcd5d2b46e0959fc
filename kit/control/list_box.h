#pragma once
// A scrolling list of items in a column (or any layout given), with single or multiple selection
// ("multi_select"). Clicking an item selects only it; in multiple selection Ctrl+click adds or
// removes that one item and Shift+click selects the items from the anchor (the item last clicked
// without Shift) to it, Ctrl+Shift adding them to the selection. SelectItem selects from code.
// A change fires kEventSelect on the list: wParam the clicked item's index (kInvalidIndex when a
// click took it out of the selection), lParam the first index selected before or -1. The
// selection belongs to the items: it moves with them when rows are inserted or removed. UI thread
// only.

#include <vector>

#include "kit/control/list_box_item.h"
#include "kit/control/scroll_box.h"

namespace ui {

class ListBox : public ScrollBox, public ListBoxItemOwner {
public:
    explicit ListBox(Window* window = nullptr, std::unique_ptr<Layout> layout = nullptr);

    std::wstring GetType() const override { return L"ListBox"; }

    bool IsMultiSelect() const { return m_multiSelect; }
    // Leaving multiple selection keeps only the first selected item.
    void SetMultiSelect(bool multiSelect);

    // The first selected item's index, or kInvalidIndex.
    size_t GetCurSel() const;
    // Indices of the selected items, ascending.
    std::vector<size_t> GetSelectedItems() const;
    bool IsItemSelected(size_t index) const;
    // Selects the item (single selection: only it). False when it is not a selectable item.
    // Fires kEventSelect when the selection changed.
    bool SelectItem(size_t index);
    // Deselects it; fires kEventSelect (wParam kInvalidIndex, lParam the index) when it was selected.
    bool UnSelectItem(size_t index);
    // Deselects everything without an event.
    void ClearSelection();

    void OnItemActivated(Control& item, unsigned modifiers) override;
    // "multi_select", then the scroll box's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    SelectableItem* Selectable(size_t index) const;
    // The anchor's index, or kInvalidIndex once it has left the list.
    size_t AnchorIndex() const;
    // Makes the selected items exactly those with `wanted[i]`; fires kEventSelect for a change.
    void ApplySelection(const std::vector<bool>& wanted, size_t clicked);

    bool m_multiSelect = false;
    // Where a Shift+click range starts: the item, kept with its liveness.
    Control* m_anchor = nullptr;
    std::weak_ptr<WeakFlag> m_anchorAlive;
};

}  // namespace ui
