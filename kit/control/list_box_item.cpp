/*
 * Parses and resolves the selected look of list items. SetAttribute fills colour and picture slots
 * that are indexed like ControlState. BkColor and StateImage read the slot for the given state,
 * and fall back to the first (normal) slot when the state's index is past the array or its slot is
 * empty or null.
 */
#include "kit/control/list_box_item.h"

#include "kit/image/image.h"

namespace ui {

SelectedStyle::SelectedStyle() = default;
SelectedStyle::~SelectedStyle() = default;

bool SelectedStyle::SetAttribute(Control& owner, const std::wstring& name, const std::wstring& value, bool& found) {
    static const wchar_t* const kColorNames[] = {L"selected_normal_color", L"selected_hot_color", L"selected_pushed_color"};
    static const wchar_t* const kImageNames[] = {L"selected_normal_image", L"selected_hot_image"};
    // found stays true for every selected_* name, even when the value fails to parse, so the item
    // returns that failure instead of passing the name on to the button.
    found = true;
    for (size_t i = 0; i < m_bkColors.size(); ++i) {
        if (name == kColorNames[i]) return owner.ParseColor(value, m_bkColors[i]);
    }
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (name != kImageNames[i]) continue;
        auto image = std::make_unique<Image>();
        if (!image->SetImageString(value)) return false;
        // A string that parses but yields an empty picture clears the slot, so StateImage falls
        // back to the normal picture or to the button's own.
        m_images[i] = image->IsEmpty() ? nullptr : std::move(image);
        return true;
    }
    if (name == L"selected_text_color") return owner.ParseColor(value, m_textColor);
    if (name == L"selected_border_color") return owner.ParseColor(value, m_borderColor);
    found = false;
    return false;
}

UiColor SelectedStyle::BkColor(ControlState state) const {
    const size_t i = static_cast<size_t>(state);
    const UiColor c = i < m_bkColors.size() ? m_bkColors[i] : UiColor();
    return c.IsEmpty() ? m_bkColors[0] : c;
}

Image* SelectedStyle::StateImage(ControlState state) const {
    const size_t i = static_cast<size_t>(state);
    Image* image = i < m_images.size() ? m_images[i].get() : nullptr;
    return image ? image : m_images[0].get();
}

}  // namespace ui
