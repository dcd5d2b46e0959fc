#pragma once
// Events of controls and windows. A callback gets the event with its sender and returns whether
// processing goes on: true (the usual answer, "handled") lets the next callbacks and the control's
// own default action run; false stops them. Programmatic changes (SetText, selecting an item,
// SetState, placing a control) fire the same events as user input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "kit/base/geometry.h"

namespace ui {

class Control;

enum EventType {
    kEventNone = 0,
    kEventMouseEnter,        // the pointer came over the control (or one of its children)
    kEventMouseLeave,        // it left
    kEventMouseMove,         // pointer moved over the control, or anywhere while it holds the capture
    kEventMouseButtonDown,   // left button pressed over the control
    kEventMouseButtonUp,     // released (sent to the control that got the press)
    kEventMouseWheel,        // wParam: delta (120 a notch, positive away from the user)
    kEventClick,             // press and release over the same enabled control, or Activate()
    kEventSelect,            // selection changed: wParam new index, lParam old index (-1: none)
    kEventTextChange,        // text changed
    kEventLinkClick,         // a link was clicked
    kEventPosChanged,        // the control's rectangle changed (position or size)
    kEventStateChange,       // wParam new ControlState, lParam old one
    kEventValueChange,       // progress value changed
    kEventSetFocus,
    kEventKillFocus,
    kEventKeyDown,           // wParam: Key
    kEventScrollChange,      // scroll position changed
    kEventVisibleChange,
    kEventWindowClose,       // the window is gone; wParam: the value it was closed with
};

enum class MouseButton { Left, Right, Middle };

// Keys the kit itself acts on; the host maps native keys to these.
enum class Key { Other, Tab, Enter, Escape, Space, Up, Down, Left, Right, PageUp, PageDown, Home, End };

enum KeyModifier : unsigned { kModNone = 0, kModShift = 1, kModControl = 2, kModAlt = 4 };

struct EventArgs {
    EventType type = kEventNone;
    Control* sender = nullptr;
    size_t wParam = 0;
    intptr_t lParam = 0;
    UiPoint mousePos;
    MouseButton button = MouseButton::Left;
    unsigned modifiers = kModNone;
};

using EventCallback = std::function<bool(const EventArgs&)>;

// Callbacks by event type, in the order attached.
class EventMap {
public:
    void Attach(EventType type, EventCallback callback);
    void Detach(EventType type);
    bool Has(EventType type) const;
    // A copy, so callbacks may attach or detach while the event is being sent.
    std::vector<EventCallback> Get(EventType type) const;

private:
    std::map<EventType, std::vector<EventCallback>> m_callbacks;
};

}  // namespace ui
