#pragma once
// Builds control trees from the kit's XML layouts (see kit/README.md):
//   <Window size="760,560" caption="0,0,0,48"> <Class .../> ... <VBox> ...controls... </VBox> </Window>
// Elements are class names ("VBox", "Button", ...); attributes are set in document order ("class"
// applies the named attribute lists where it stands). A class name the kit does not know is
// offered to the creation callback (a window's CreateCustomControl); when that gives nothing the
// element and what is inside it are skipped. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace ui {

class Box;
class Control;
class Window;

// Makes a control for a class name, or returns null to leave the name to the kit.
using CreateControlCallback = std::function<Control*(const std::wstring& className)>;

class WindowBuilder {
public:
    // A window layout: the <Window> attributes and definitions go to `window` (when given); the
    // one box inside becomes the returned root, owned by the caller. Null when the text is not
    // well-formed XML or holds no box.
    static Box* BuildWindow(const std::vector<uint8_t>& xml, Window* window, const CreateControlCallback& callback);

    // An item layout filled into `box`: the attributes of the layout's root box (inside an
    // optional <Window>) apply to `box`, its children are made inside it. False when the text is
    // not well-formed XML or holds no box.
    static bool FillBox(Box* box, const std::vector<uint8_t>& xml, const CreateControlCallback& callback);

    // `callback` first, then the kit's own classes; null for a name nobody knows.
    static Control* CreateControl(const std::wstring& className, Window* window, const CreateControlCallback& callback);

private:
    static void BuildChildren(const pugi::xml_node& node, Box* parent, Window* window, const CreateControlCallback& callback);
    static void ApplyAttributes(const pugi::xml_node& node, Control* control);
};

}  // namespace ui
