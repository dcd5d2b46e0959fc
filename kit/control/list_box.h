#pragma once
// A scrolling list of items in a column (or any layout given), with single or multiple selection
// ("multi_select"). Clicking an item selects it (in multiple selection it toggles); SelectItem does
// the same from code. Either fires kEventSelect on the list: wParam the item's index, lParam the
// previously selected index or -1. The selection belongs to the items: it moves with them when
// rows are inserted or removed. UI thread only.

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

    void OnItemActivated(Control& item) override;
    // "multi_select", then the scroll box's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    SelectableItem* Selectable(size_t index) const;

    bool m_multiSelect = false;
};

}  // namespace ui
