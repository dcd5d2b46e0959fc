#pragma once
// Items of list boxes. ListBoxItemTemplate makes any control or box a selectable row: a click
// tells its list (the ListBoxItemOwner it belongs to), which updates the selection and fires its
// own kEventSelect; then the item fires kEventClick. The selected look comes from the
// "selected_*" attributes. ListBoxItem = ListBoxItemTemplate<Box>. UI thread only.

#include <array>
#include <memory>

#include "kit/control/button.h"

namespace ui {

class Image;

// A list that owns selectable items (ListBox, VirtualListBox).
class ListBoxItemOwner {
public:
    virtual ~ListBoxItemOwner() = default;
    // The item was clicked (with the modifier keys held then; none for keys and code): the list
    // updates its selection and fires kEventSelect.
    virtual void OnItemActivated(Control& item, unsigned modifiers) = 0;
    // A key for the item that has the focus, before the window's own handling: true when the
    // list used it. None by default.
    virtual bool OnItemKey(Control& item, Key key, unsigned modifiers) {
        (void)item;
        (void)key;
        (void)modifiers;
        return false;
    }
};

// The selection flag as lists see it.
class SelectableItem {
public:
    virtual ~SelectableItem() = default;
    virtual bool IsSelected() const = 0;
    // Changes the look only; the list fires the events.
    virtual void SetSelected(bool selected) = 0;
};

// The selected look: "selected_normal_color", "selected_hot_color", "selected_pushed_color",
// "selected_normal_image", "selected_hot_image", "selected_text_color", "selected_border_color".
class SelectedStyle {
public:
    SelectedStyle();
    ~SelectedStyle();
    bool SetAttribute(Control& owner, const std::wstring& name, const std::wstring& value, bool& found);
    // Empty colour / null picture when the style sets none for the state.
    UiColor BkColor(ControlState state) const;
    Image* StateImage(ControlState state) const;
    UiColor TextColor() const { return m_textColor; }
    UiColor BorderColor() const { return m_borderColor; }

private:
    std::array<UiColor, 3> m_bkColors{};
    std::array<std::unique_ptr<Image>, 2> m_images;
    UiColor m_textColor;
    UiColor m_borderColor;
};

template <typename InheritType = Box>
class ListBoxItemTemplate : public ButtonTemplate<InheritType>, public SelectableItem {
public:
    explicit ListBoxItemTemplate(Window* window = nullptr) : ButtonTemplate<InheritType>(window) {
        this->SetCursorType(CursorType::Arrow);
        this->m_text.SetFormat(kTextLeft | kTextVCenter | kTextSingleLine);
    }

    std::wstring GetType() const override { return L"ListBoxItem"; }

    bool IsSelected() const override { return m_selected; }
    void SetSelected(bool selected) override {
        if (m_selected == selected) return;
        m_selected = selected;
        this->Invalidate();
    }

    // The list the item stands in, or null.
    ListBoxItemOwner* GetOwner() const { return dynamic_cast<ListBoxItemOwner*>(this->GetParent()); }

    void Activate() override {
        if (!this->IsEnabled()) return;
        const std::weak_ptr<WeakFlag> alive = this->GetWeakFlag();
        if (ListBoxItemOwner* owner = GetOwner()) owner->OnItemActivated(*this, this->GetActivationModifiers());
        if (!alive.expired()) this->SendEvent(kEventClick);
    }

    // The list may use the keys of its focused row (Home, End).
    bool HandleKey(Key key, unsigned modifiers) override {
        if (ListBoxItemOwner* owner = GetOwner(); owner && owner->OnItemKey(*this, key, modifiers)) return true;
        return ButtonTemplate<InheritType>::HandleKey(key, modifiers);
    }

    bool SetAttribute(const std::wstring& name, const std::wstring& value) override {
        bool found = false;
        const bool taken = m_selectedStyle.SetAttribute(*this, name, value, found);
        return found ? taken : ButtonTemplate<InheritType>::SetAttribute(name, value);
    }

protected:
    UiColor GetPaintBkColor() const override {
        const UiColor c = m_selected ? m_selectedStyle.BkColor(this->GetState()) : UiColor();
        return c.IsEmpty() ? ButtonTemplate<InheritType>::GetPaintBkColor() : c;
    }
    Image* GetPaintStateImage() const override {
        Image* image = m_selected ? m_selectedStyle.StateImage(this->GetState()) : nullptr;
        return image ? image : ButtonTemplate<InheritType>::GetPaintStateImage();
    }
    UiColor GetPaintBorderColor() const override {
        const UiColor c = m_selected ? m_selectedStyle.BorderColor() : UiColor();
        return c.IsEmpty() ? ButtonTemplate<InheritType>::GetPaintBorderColor() : c;
    }
    UiColor GetPaintTextColor() const override {
        const UiColor c = m_selected ? m_selectedStyle.TextColor() : UiColor();
        return c.IsEmpty() ? ButtonTemplate<InheritType>::GetPaintTextColor() : c;
    }

private:
    bool m_selected = false;
    SelectedStyle m_selectedStyle;
};

using ListBoxItem = ListBoxItemTemplate<Box>;

}  // namespace ui
