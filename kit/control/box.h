#pragma once
// A container: a control that owns children and places them with a layout strategy
// (kit/layout). Box itself stacks its children (base Layout); HBox, VBox and the scroll boxes use
// other layouts. UI thread only.

#include <memory>
#include <vector>

#include "kit/control/control.h"
#include "kit/layout/layout.h"

namespace ui {

class Box : public Control {
public:
    explicit Box(Window* window = nullptr, std::unique_ptr<Layout> layout = nullptr);
    ~Box() override;

    std::wstring GetType() const override { return L"Box"; }

    // ---- children; the box owns them
    size_t GetItemCount() const { return m_items.size(); }
    // Null past the end.
    Control* GetItemAt(size_t index) const;
    // kInvalidIndex when `control` is not a child.
    size_t GetItemIndex(const Control* control) const;
    // Takes ownership; false (and the control is not taken) when it is null or already has a
    // parent. The control joins this box's window and is initialised when the box has one.
    bool AddItem(Control* control);
    bool AddItemAt(Control* control, size_t index);
    // Removes and destroys the child (destruction waits until the event being handled is done).
    bool RemoveItem(Control* control);
    bool RemoveItemAt(size_t index);
    void RemoveAllItems();
    // Removes the child and gives it back to the caller (no parent, no window).
    std::unique_ptr<Control> DetachItemAt(size_t index);
    // The first control named `name` below this box (depth first), or null.
    Control* FindSubControl(const std::wstring& name) const;

    Layout* GetLayout() const { return m_layout.get(); }
    void SetLayout(std::unique_ptr<Layout> layout);
    bool IsMouseChildEnabled() const { return m_mouseChildEnabled; }
    void SetMouseChildEnabled(bool enabled) { m_mouseChildEnabled = enabled; }

    // Box attributes ("mouse_child") and the layout's ("padding", "child_margin", ...), then
    // the control's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;

    void SetWindow(Window* window) override;
    void InitTree() override;
    void SetPos(const UiRect& rect) override;
    UiSize EstimateSize(UiSize available) override;
    Control* FindControlAt(const UiPoint& pt) override;

protected:
    // Places the children inside `rect`; returns the size their content needs.
    virtual UiSize ArrangeItems(const UiRect& rect);
    std::vector<LayoutItem*> LayoutItems() const;
    void PaintChildren(IRender& render, const UiRect& dirty) override;
    const std::vector<Control*>& Items() const { return m_items; }

private:
    std::vector<Control*> m_items;
    std::unique_ptr<Layout> m_layout;
    bool m_mouseChildEnabled = true;
};

}  // namespace ui
