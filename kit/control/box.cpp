/*
 * Box keeps its children as raw pointers in m_items and owns them. Adding a child sets its parent
 * and window; when the box is attached, it also tells the window about the child and initialises
 * it. Detaching undoes these steps and hands ownership back, and removing a child passes the
 * detached child to the window to be deleted. Placement and size estimates go to the layout, hit
 * testing checks the top-most child first, and painting follows list order.
 */
#include "kit/control/box.h"

#include <algorithm>

#include "kit/base/string_util.h"
#include "kit/window/window.h"

namespace ui {

// A null layout is replaced by a base Layout, so m_layout is never null. SetAttribute,
// ArrangeItems and EstimateSize use it without checking.
Box::Box(Window* window, std::unique_ptr<Layout> layout)
    : Control(window), m_layout(layout ? std::move(layout) : std::make_unique<Layout>()) {}

Box::~Box() {
    // Children go first, each telling the window it leaves.
    std::vector<Control*> items;
    // Swapping empties m_items before any child is deleted, so code run by a child's destructor
    // finds no pointer to that child in this box.
    items.swap(m_items);
    for (Control* item : items) delete item;
}

Control* Box::GetItemAt(size_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }

size_t Box::GetItemIndex(const Control* control) const {
    auto it = std::find(m_items.begin(), m_items.end(), control);
    return it == m_items.end() ? kInvalidIndex : static_cast<size_t>(it - m_items.begin());
}

bool Box::AddItem(Control* control) { return AddItemAt(control, m_items.size()); }

bool Box::AddItemAt(Control* control, size_t index) {
    // Rejects null, the box itself, a control that already has a parent, and any ancestor of this
    // box, because adding an ancestor would make a cycle.
    if (!control || control == this || control->GetParent() || control->IsAncestorOf(this)) return false;
    // An index past the end appends the child; with 3 children, index 10 inserts at position 3.
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), control);
    control->SetParent(this);
    control->SetWindow(GetWindow());
    // A box that is not attached yet leaves the child uninitialised; its own InitTree initialises
    // the child later.
    if (GetWindow() && IsAttached()) {
        GetWindow()->OnControlAttached(control);
        control->InitTree();
    }
    Relayout();
    return true;
}

std::unique_ptr<Control> Box::DetachItemAt(size_t index) {
    if (index >= m_items.size()) return nullptr;
    Control* control = m_items[index];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    // The window is told while the control still has its parent and window.
    if (control->IsAttached() && GetWindow()) GetWindow()->OnControlDetached(control);
    control->SetParent(nullptr);
    control->SetWindow(nullptr);
    Relayout();
    Invalidate();
    return std::unique_ptr<Control>(control);
}

bool Box::RemoveItemAt(size_t index) {
    Window* window = GetWindow();
    std::unique_ptr<Control> control = DetachItemAt(index);
    if (!control) return false;
    // Without a window, the unique_ptr deletes the child when this method returns.
    if (window) window->DeleteControl(std::move(control));
    return true;
}

bool Box::RemoveItem(Control* control) {
    const size_t index = GetItemIndex(control);
    return index != kInvalidIndex && RemoveItemAt(index);
}

void Box::RemoveAllItems() {
    while (!m_items.empty()) RemoveItemAt(m_items.size() - 1);
}

// Each child's name is checked before its subtree is searched, and that whole subtree is searched
// before the next sibling.
Control* Box::FindSubControl(const std::wstring& name) const {
    for (Control* item : m_items) {
        if (item->GetName() == name) return item;
        if (Box* box = dynamic_cast<Box*>(item)) {
            if (Control* found = box->FindSubControl(name)) return found;
        }
    }
    return nullptr;
}

void Box::SetLayout(std::unique_ptr<Layout> layout) {
    if (!layout) return;
    m_layout = std::move(layout);
    Relayout();
}

// An invalid "mouse_child" value returns false without trying other setters. When the layout
// accepts an attribute, the children are placed again.
bool Box::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"mouse_child") {
        bool enabled = true;
        if (!StringUtil::ParseBool(value, enabled)) return false;
        m_mouseChildEnabled = enabled;
        return true;
    }
    if (m_layout->SetAttribute(name, value)) {
        Relayout();
        return true;
    }
    return Control::SetAttribute(name, value);
}

void Box::SetWindow(Window* window) {
    Control::SetWindow(window);
    for (Control* item : m_items) item->SetWindow(window);
}

void Box::InitTree() {
    for (Control* item : m_items) item->InitTree();
    // Children are initialised before the box itself.
    Control::InitTree();
}

void Box::SetPos(const UiRect& rect) {
    Control::SetPos(rect);
    // Children are placed again even when the box kept its rectangle: they may have changed.
    ArrangeItems(GetRect());
}

UiSize Box::ArrangeItems(const UiRect& rect) { return m_layout->ArrangeChildren(LayoutItems(), rect); }

// Takes the larger of the content size and the background image size on each axis. For example,
// content of 100x20 with a 64x64 image gives 100x64.
UiSize Box::EstimateSize(UiSize available) {
    const UiSize content = m_layout->EstimateSize(LayoutItems(), available);
    const UiSize picture = GetBkImageSize();
    return {std::max(content.cx, picture.cx), std::max(content.cy, picture.cy)};
}

std::vector<LayoutItem*> Box::LayoutItems() const {
    return std::vector<LayoutItem*>(m_items.begin(), m_items.end());
}

Control* Box::FindControlAt(const UiPoint& pt) {
    // An invisible box, or a point outside it, hides all of its children from hit testing as well.
    if (!IsVisible() || !GetRect().Contains(pt)) return nullptr;
    if (m_mouseChildEnabled) {
        // Later children are painted over earlier ones, so they are hit first.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (Control* found = (*it)->FindControlAt(pt)) return found;
        }
    }
    // The box itself is returned only when it accepts the mouse; otherwise the search goes on in
    // its parent.
    return IsMouseEnabled() ? this : nullptr;
}

void Box::PaintChildren(IRender& render, const UiRect& dirty) {
    // Painting in list order draws later children over earlier ones, which matches the reverse
    // order FindControlAt uses.
    for (Control* item : m_items) item->Paint(render, dirty);
}

}  // namespace ui
