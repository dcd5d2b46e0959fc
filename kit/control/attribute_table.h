#pragma once
// Attribute names map to setters through a table per class; a class looks its own table up and
// hands unknown names to its base class.

#include <string>
#include <string_view>
#include <unordered_map>

namespace ui {

template <class T>
using AttributeSetter = bool (*)(T& target, const std::wstring& value);

template <class T>
using AttributeTable = std::unordered_map<std::wstring_view, AttributeSetter<T>>;

// Sets `found` to whether `name` is in `table`; returns the setter's result (false when absent).
template <class T>
bool ApplyAttribute(const AttributeTable<T>& table, T& target, const std::wstring& name,
                    const std::wstring& value, bool& found) {
    auto it = table.find(name);
    found = it != table.end();
    return found && it->second(target, value);
}

}  // namespace ui
