#include "kit/control/virtual_list_box_element.h"

namespace ui {

void VirtualListBoxElement::RegNotifys(DataChangedNotify dataChanged, CountChangedNotify countChanged) {
    m_dataChanged = std::move(dataChanged);
    m_countChanged = std::move(countChanged);
}

void VirtualListBoxElement::EmitDataChanged(size_t first, size_t last) {
    // A copy: the list may register again while it handles the notification.
    if (DataChangedNotify notify = m_dataChanged) notify(first, last);
}

void VirtualListBoxElement::EmitCountChanged() {
    if (CountChangedNotify notify = m_countChanged) notify();
}

}  // namespace ui
