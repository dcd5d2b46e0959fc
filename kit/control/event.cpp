/*
 * Stores callbacks per event type in the order attached, ignoring empty callbacks. Detach drops
 * all callbacks of one type, and Get returns a copy of the list.
 */
#include "kit/control/event.h"

namespace ui {

void EventMap::Attach(EventType type, EventCallback callback) {
    if (callback) m_callbacks[type].push_back(std::move(callback));
}

void EventMap::Detach(EventType type) { m_callbacks.erase(type); }

bool EventMap::Has(EventType type) const {
    auto it = m_callbacks.find(type);
    return it != m_callbacks.end() && !it->second.empty();
}

std::vector<EventCallback> EventMap::Get(EventType type) const {
    auto it = m_callbacks.find(type);
    return it == m_callbacks.end() ? std::vector<EventCallback>{} : it->second;
}

}  // namespace ui
