#pragma once
// The base of the program's windows: a window built from a layout file. A derived window names
// its layout (GetLayoutFolder, GetLayoutFile), may make its own controls for class names of the
// layout (CreateCustomControl), and looks its controls up in OnInitWindow.
//
// The host creates the native window, then calls BuildLayout and InitWindow; tests call them
// directly. UI thread only.

#include <string>

#include "kit/window/window.h"

namespace ui {

class WindowImplBase : public Window {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    // The layout file inside the layout folder ("msg.xml").
    virtual std::wstring GetLayoutFile() const = 0;
    // A control for a class name of the layout the kit does not know, or null.
    virtual Control* CreateCustomControl(const std::wstring& className) {
        (void)className;
        return nullptr;
    }

    // Reads GetLayoutFolder()/GetLayoutFile() from the resources, builds the tree and makes it the
    // window's root. False when the layout cannot be read or built (the window stays empty).
    bool BuildLayout();
    // Calls OnInitWindow once (after BuildLayout, when the native window exists).
    void InitWindow();
    bool IsInitialized() const { return m_initialized; }

protected:
    // The window's controls exist: look them up and bind their events.
    virtual void OnInitWindow() {}

private:
    bool m_initialized = false;
};

}  // namespace ui
