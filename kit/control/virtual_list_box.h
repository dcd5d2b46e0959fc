#pragma once
// A list over a data provider (VirtualListBoxElement) that makes item controls only for the
// entries in view and refills them as the list scrolls: with N entries and room for K rows only
// about K item controls ever exist. Rows are "item_size" high (or as high as the first item
// control); in tile mode ("VirtualVTileListBox") items are "item_size" cells in "columns" columns
// (0: as many as fit). Clicking an item selects its entry through the provider (toggles it when
// the provider allows several) and fires kEventSelect: wParam the entry's index, lParam the one
// selected before or -1. Home and End on a focused item go to the first and the last entry. UI
// thread only.

#include <memory>
#include <vector>

#include "kit/control/list_box_item.h"
#include "kit/control/scroll_box.h"
#include "kit/control/virtual_list_box_element.h"

namespace ui {

class VTileLayout;

class VirtualListBox : public ScrollBox, public ListBoxItemOwner {
public:
    enum class Mode { List, Tile };

    explicit VirtualListBox(Window* window = nullptr, Mode mode = Mode::List);

    std::wstring GetType() const override { return m_mode == Mode::Tile ? L"VirtualVTileListBox" : L"VirtualListBox"; }

    // The provider is not owned; the list stops using it once it is destroyed.
    void SetDataProvider(VirtualListBoxElement* provider);
    // Null when none is set or it has been destroyed.
    VirtualListBoxElement* GetDataProvider() const;

    // Refills every item in view (after changes the provider did not announce).
    void Refresh();
    // The entry an item control shows now, or kInvalidIndex.
    size_t GetElementIndex(const Control* item) const;
    // The item control that shows entry `index` now, or null when it is out of view.
    Control* GetItemForElement(size_t index) const;
    // Item controls that show an entry now.
    size_t GetDisplayItemCount() const;
    // Selects entry `index` through the provider; fires kEventSelect when the selection changed.
    bool SelectItem(size_t index);
    // Scrolls so that entry `index` is in view.
    void EnsureVisible(size_t index);

    void OnItemActivated(Control& item, unsigned modifiers) override;
    // Home and End on a focused item select the first or the last entry (as a click on it does),
    // scroll it into view and move the focus to its item.
    bool OnItemKey(Control& item, Key key, unsigned modifiers) override;

protected:
    UiSize ArrangeItems(const UiRect& rect) override;

private:
    struct Geometry {
        int columns = 1;
        UiSize item;
        int rows = 0;
    };
    Geometry ComputeGeometry(size_t count);
    // Makes item controls until there are `count` (fewer when the provider gives none).
    void EnsureItemControls(size_t count);
    void FillItem(size_t slot, size_t index);
    // Refills the items in view that show one of these entries.
    void RefillElements(size_t first, size_t last);
    void OnCountChanged();

    Mode m_mode;
    VTileLayout* m_tile;  // the box's layout, kept for its settings
    VirtualListBoxElement* m_provider = nullptr;
    std::weak_ptr<WeakFlag> m_providerFlag;
    std::vector<size_t> m_indices;  // entry shown by child k
    bool m_forceFill = false;
    bool m_arranging = false;
};

}  // namespace ui
