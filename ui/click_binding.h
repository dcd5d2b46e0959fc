#pragma once
// Binding a window's buttons to the member that handles them, the way every window of the
// program does it. UI thread only.

#include <functional>
#include <string>

#include "kit/control/button.h"
#include "kit/window/window.h"

// Runs `action` at each click of the button `name` of `window` (the click counts as handled).
// Returns the button, or null when the layout has no button of that name (nothing is bound).
inline ui::Button* BindClick(ui::Window& window, const std::wstring& name,
                             std::function<void()> action) {
    auto* button = dynamic_cast<ui::Button*>(window.FindControl(name));
    if (button != nullptr) {
        button->AttachClick([action = std::move(action)](const ui::EventArgs&) {
            action();
            return true;
        });
    }
    return button;
}
