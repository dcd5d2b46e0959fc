#pragma once
// The kit's own control classes by the names layouts use.

#include <string>
#include <vector>

namespace ui {

class Control;
class Window;

// A new control of the named kit class made for `window`, or null for a name the kit does not
// know.
Control* CreateKitControl(const std::wstring& className, Window* window);
// The class names CreateKitControl knows.
std::vector<std::wstring> KitControlNames();

}  // namespace ui
