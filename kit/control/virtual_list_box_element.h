#pragma once
// The data provider of a virtual list box: it says how many entries there are, makes item
// controls, fills an item control from an entry, and keeps the selection. It tells the list about
// changes through two notifications: data changed (entries first..last need refilling) and count
// changed. Operations are called on the UI thread; the notifications must be sent there too.

#include <cstddef>
#include <functional>
#include <vector>

#include "kit/base/weak_callback.h"

namespace ui {

class Control;
class VirtualListBox;

class VirtualListBoxElement : public virtual SupportWeakCallback {
public:
    using DataChangedNotify = std::function<void(size_t first, size_t last)>;
    using CountChangedNotify = std::function<void()>;

    ~VirtualListBoxElement() override = default;

    // A new item control for the list (made for the list's window); the list takes ownership.
    // Null when no item can be made.
    virtual Control* CreateItemControl(VirtualListBox* listBox) = 0;
    // Shows entry `index` in `control`; false when the control or the index does not fit.
    virtual bool FillItemControl(Control* control, size_t index) = 0;
    virtual size_t GetItemCount() = 0;
    virtual void SetItemSelected(size_t index, bool selected) = 0;
    virtual bool IsItemSelected(size_t index) = 0;
    // Empties `selected`, then adds the selected indices in ascending order.
    virtual void GetSelectedItems(std::vector<size_t>& selected) = 0;
    virtual bool IsMultiSelect() = 0;
    virtual void SetMultiSelect(bool multiSelect) = 0;

    // The list registers here (one list at a time).
    void RegNotifys(DataChangedNotify dataChanged, CountChangedNotify countChanged);
    // Entries first..last (inclusive) changed.
    void EmitDataChanged(size_t first, size_t last);
    void EmitCountChanged();

private:
    DataChangedNotify m_dataChanged;
    CountChangedNotify m_countChanged;
};

}  // namespace ui
