/*
 * Shows a provider's entries through a small pool of item controls, one for each entry in view.
 * Slot i of the pool is the box's i-th child, and m_indices[i] is the entry it shows, or
 * kInvalidIndex. ArrangeItems computes the tile geometry, sets the content size that ScrollBox's
 * range comes from, creates controls as needed and refills slots whose entry changed. Selection
 * lives in the provider: the list writes it there and refills the affected slots. The provider's
 * notifications come back through RefillElements and OnCountChanged.
 */
#include "kit/control/virtual_list_box.h"

#include <algorithm>

#include "kit/layout/vtile_layout.h"
#include "kit/window/window.h"

namespace ui {

VirtualListBox::VirtualListBox(Window* window, Mode mode)
    : ScrollBox(window, std::make_unique<VTileLayout>()), m_mode(mode) {
    // The layout built in the initializer list is a VTileLayout, which is what makes this cast
    // hold.
    m_tile = static_cast<VTileLayout*>(GetLayout());
}

void VirtualListBox::SetDataProvider(VirtualListBoxElement* provider) {
    m_provider = provider;
    // The weak flag lets GetDataProvider report null once the provider is destroyed, rather than
    // hand out the raw pointer.
    m_providerFlag = provider ? provider->GetWeakFlag() : std::weak_ptr<WeakFlag>();
    if (provider) {
        // The notifications stay bound to this list's lifetime: a provider may outlive it.
        provider->RegNotifys(ToWeakCallback([this](size_t first, size_t last) { RefillElements(first, last); }),
                             ToWeakCallback([this] { OnCountChanged(); }));
    }
    // Fills the slots for the new provider, or empties them when it is null.
    OnCountChanged();
}

VirtualListBoxElement* VirtualListBox::GetDataProvider() const {
    return m_providerFlag.expired() ? nullptr : m_provider;
}

size_t VirtualListBox::GetElementIndex(const Control* item) const {
    const size_t slot = GetItemIndex(item);
    // A child whose index is past the tracked slots maps to kInvalidIndex.
    return slot < m_indices.size() ? m_indices[slot] : kInvalidIndex;
}

Control* VirtualListBox::GetItemForElement(size_t index) const {
    for (size_t slot = 0; slot < m_indices.size(); ++slot) {
        // The index check keeps a lookup of kInvalidIndex from matching an empty slot.
        if (m_indices[slot] == index && index != kInvalidIndex) return GetItemAt(slot);
    }
    return nullptr;
}

size_t VirtualListBox::GetDisplayItemCount() const {
    return static_cast<size_t>(std::count_if(m_indices.begin(), m_indices.end(), [](size_t i) { return i != kInvalidIndex; }));
}

void VirtualListBox::EnsureItemControls(size_t count) {
    VirtualListBoxElement* provider = GetDataProvider();
    while (provider && GetItemCount() < count) {
        Control* item = provider->CreateItemControl(this);
        // When creation or adding fails, the control is deleted only if nothing took it as a
        // child, and creation stops, so the pool may hold fewer controls than asked for.
        if (!item || !AddItem(item)) {
            if (item && !item->GetParent()) delete item;
            break;
        }
        m_indices.push_back(kInvalidIndex);
    }
    // Keeps m_indices exactly as long as the child list, including for children that were already
    // there.
    m_indices.resize(GetItemCount(), kInvalidIndex);
}

VirtualListBox::Geometry VirtualListBox::ComputeGeometry(size_t count) {
    const UiRect view = GetRect();
    const UiMargin pad = m_tile->GetPadding();
    const int roomWidth = std::max(0, view.Width() - pad.Horizontal());
    Geometry geo;
    geo.item = m_tile->GetItemSize();
    // In list mode every row spans the width inside the padding, whatever item_size says.
    if (m_mode == Mode::List) geo.item.cx = roomWidth;
    if ((geo.item.cx <= 0 || geo.item.cy <= 0) && count > 0) {
        // Without "item_size" the first item control tells the size.
        EnsureItemControls(1);
        if (Control* first = GetItemAt(0)) {
            const UiSize natural = Layout::NaturalItemSize(*first, {roomWidth, view.Height()});
            if (geo.item.cx <= 0) geo.item.cx = natural.cx > 0 ? natural.cx : roomWidth;
            if (geo.item.cy <= 0) geo.item.cy = natural.cy;
        }
    }
    // At least one pixel each way, so the row step and the column and row divisions never work
    // with zero.
    geo.item.cx = std::max(1, geo.item.cx);
    geo.item.cy = std::max(1, geo.item.cy);
    geo.columns = m_mode == Mode::List
                      ? 1
                      : VTileLayout::ColumnCount(roomWidth, geo.item.cx, m_tile->GetChildMarginX(), m_tile->GetColumns());
    // Rounds up: 10 entries in 3 columns make 4 rows.
    geo.rows = static_cast<int>((count + static_cast<size_t>(geo.columns) - 1) / static_cast<size_t>(geo.columns));
    return geo;
}

UiSize VirtualListBox::ArrangeItems(const UiRect& rect) {
    (void)rect;
    // A nested call made while arranging returns the last content size instead of running again.
    if (m_arranging) return GetContentSize();
    m_arranging = true;
    VirtualListBoxElement* provider = GetDataProvider();
    const size_t count = provider ? provider->GetItemCount() : 0;
    const Geometry geo = ComputeGeometry(count);
    const UiRect view = GetRect();
    const UiMargin pad = m_tile->GetPadding();
    const int gapX = m_tile->GetChildMarginX();
    const int gapY = m_tile->GetChildMarginY();
    const int stepY = geo.item.cy + gapY;
    // For example: 4 rows of 40 pixels with a gap of 10 and vertical padding of 20 give 20 + 160 +
    // 30 = 210.
    const int contentHeight = pad.Vertical() + (geo.rows > 0 ? geo.rows * geo.item.cy + (geo.rows - 1) * gapY : 0);
    SetContentSize({view.Width(), std::max(view.Height(), contentHeight)});
    const bool moved = ClampScrollPos();
    const UiSize scroll = GetScrollPos();

    size_t needed = 0;
    int firstRow = 0;
    if (geo.rows > 0 && view.Height() > 0) {
        // For example: scroll 100, top padding 10 and a step of 50 give first row 90 / 50 = 1.
        // With a 120-pixel view, the last row is 209 / 50 = 4, clamped to 3 when there are 4 rows.
        // In 3 columns that starts at entry 3, and needed is min(10 - 3, 3 * 3) = 7.
        firstRow = std::clamp((scroll.cy - pad.top) / stepY, 0, geo.rows - 1);
        const int lastRow = std::clamp((scroll.cy + view.Height() - pad.top - 1) / stepY, firstRow, geo.rows - 1);
        const size_t firstIndex = static_cast<size_t>(firstRow) * static_cast<size_t>(geo.columns);
        needed = std::min(count - firstIndex, static_cast<size_t>(lastRow - firstRow + 1) * static_cast<size_t>(geo.columns));
    }
    EnsureItemControls(needed);
    const size_t shown = std::min(needed, GetItemCount());
    // Slots past what is shown are hidden and marked empty, so refills and lookups skip them.
    for (size_t slot = 0; slot < GetItemCount(); ++slot) {
        Control* item = GetItemAt(slot);
        if (slot >= shown) {
            item->SetVisible(false);
            m_indices[slot] = kInvalidIndex;
            continue;
        }
        // Slot s always shows entry firstIndex + s, so scrolling by one row changes every slot's
        // entry and refills them all.
        const size_t index = static_cast<size_t>(firstRow) * static_cast<size_t>(geo.columns) + slot;
        const int row = static_cast<int>(index / static_cast<size_t>(geo.columns));
        const int column = static_cast<int>(index % static_cast<size_t>(geo.columns));
        const int x = view.left + pad.left + column * (geo.item.cx + gapX) - scroll.cx;
        const int y = view.top + pad.top + row * stepY - scroll.cy;
        item->SetVisible(true);
        item->SetPos({x, y, x + geo.item.cx, y + geo.item.cy});
        // A slot is refilled only when its entry changed or a count change forced a full refill.
        if (m_forceFill || m_indices[slot] != index) FillItem(slot, index);
    }
    m_forceFill = false;
    m_arranging = false;
    if (moved) SendEvent(kEventScrollChange, static_cast<size_t>(scroll.cy), scroll.cx);
    return GetContentSize();
}

void VirtualListBox::FillItem(size_t slot, size_t index) {
    VirtualListBoxElement* provider = GetDataProvider();
    Control* item = GetItemAt(slot);
    if (!provider || !item) return;
    m_indices[slot] = index;
    provider->FillItemControl(item, index);
    if (SelectableItem* selectable = dynamic_cast<SelectableItem*>(item)) {
        // Controls are reused for other entries, so each fill copies the entry's selection from
        // the provider.
        selectable->SetSelected(provider->IsItemSelected(index));
    }
    item->Invalidate();
}

void VirtualListBox::RefillElements(size_t first, size_t last) {
    for (size_t slot = 0; slot < m_indices.size(); ++slot) {
        const size_t index = m_indices[slot];
        // first and last are both included.
        if (index != kInvalidIndex && index >= first && index <= last) FillItem(slot, index);
    }
}

void VirtualListBox::OnCountChanged() {
    m_forceFill = true;
    // Arranges right away when the box already has a size, so the slots fill before the relayout
    // runs.
    if (!GetRect().IsEmpty()) ArrangeItems(GetRect());
    Relayout();
    Invalidate();
}

void VirtualListBox::Refresh() { OnCountChanged(); }

bool VirtualListBox::SelectItem(size_t index) {
    VirtualListBoxElement* provider = GetDataProvider();
    if (!provider || index >= provider->GetItemCount()) return false;
    std::vector<size_t> before;
    provider->GetSelectedItems(before);
    // The first entry selected before the change is reported as the old selection.
    const size_t old = before.empty() ? kInvalidIndex : before.front();
    provider->SetItemSelected(index, true);
    std::vector<size_t> after;
    provider->GetSelectedItems(after);
    // When the selection did not change, the call succeeds without refilling or sending an event.
    if (after == before) return true;
    // Refills every entry selected before, so any that the provider cleared stop showing as
    // selected.
    for (size_t changed : before) RefillElements(changed, changed);
    RefillElements(index, index);
    // The event carries the new index, and the old one or -1 when nothing was selected.
    SendEvent(kEventSelect, index, old == kInvalidIndex ? -1 : static_cast<intptr_t>(old));
    return true;
}

void VirtualListBox::OnItemActivated(Control& item, unsigned modifiers) {
    (void)modifiers;
    VirtualListBoxElement* provider = GetDataProvider();
    const size_t index = GetElementIndex(&item);
    if (!provider || index == kInvalidIndex) return;
    if (!provider->IsMultiSelect()) {
        SelectItem(index);
        return;
    }
    // In multi-select mode a click toggles the entry. The event carries the index when it became
    // selected, and otherwise kInvalidIndex with the index as the second argument.
    const bool selected = !provider->IsItemSelected(index);
    provider->SetItemSelected(index, selected);
    RefillElements(index, index);
    SendEvent(kEventSelect, selected ? index : kInvalidIndex, selected ? -1 : static_cast<intptr_t>(index));
}

bool VirtualListBox::OnItemKey(Control& item, Key key, unsigned modifiers) {
    (void)item;
    (void)modifiers;
    VirtualListBoxElement* provider = GetDataProvider();
    if ((key != Key::Home && key != Key::End) || !provider || provider->GetItemCount() == 0) return false;
    const size_t target = key == Key::Home ? 0 : provider->GetItemCount() - 1;
    EnsureVisible(target);
    ArrangeItems(GetRect());  // the items now in view show their entries
    SelectItem(target);
    // The item that had the focus may now show another entry, or none.
    Control* shown = GetItemForElement(target);
    if (Window* window = GetWindow(); window && shown) window->SetFocusControl(shown);
    return true;
}

void VirtualListBox::EnsureVisible(size_t index) {
    VirtualListBoxElement* provider = GetDataProvider();
    if (!provider || index >= provider->GetItemCount()) return;
    const Geometry geo = ComputeGeometry(provider->GetItemCount());
    const int stepY = geo.item.cy + m_tile->GetChildMarginY();
    // For example: entry 7 in 3 columns is row 2; with a step of 50 and top padding of 10, top is
    // 110 and bottom 150.
    const int top = m_tile->GetPadding().top + static_cast<int>(index / static_cast<size_t>(geo.columns)) * stepY;
    const int bottom = top + geo.item.cy;
    const UiSize scroll = GetScrollPos();
    const int viewHeight = GetRect().Height();
    // Scrolls up to align the top, or down so the bottom edge meets the view's: scroll 0 with a
    // 120-pixel view and bottom 150 scrolls to 30. A row that is already fully visible leaves the
    // position alone.
    if (top < scroll.cy) SetScrollPos({scroll.cx, top});
    else if (bottom > scroll.cy + viewHeight) SetScrollPos({scroll.cx, bottom - viewHeight});
}

}  // namespace ui
