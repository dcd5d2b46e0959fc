/*
 * A label that takes focus and shows a hand cursor. It keeps a "url" attribute, and activation
 * sends a click and then a link click.
 */
#include "kit/control/link.h"

namespace ui {

Link::Link(Window* window) : LabelTemplate<Control>(window) {
    SetTabStop(true);
    SetCursorType(CursorType::Hand);
}

bool Link::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"url") {
        m_url = value;
        return true;
    }
    return LabelTemplate<Control>::SetAttribute(name, value);
}

void Link::Activate() {
    if (!IsEnabled()) return;
    // The link click is only sent when the click callbacks let processing go on.
    if (SendEvent(kEventClick)) SendEvent(kEventLinkClick);
}

}  // namespace ui
