#pragma once
// The window side of the kit: the root of a control tree, its layout, painting and input.
// The native surface (a WindowHost) shows it and calls the entry points below; tests call them
// directly. UI thread only.
//
// Input: the host reports pointer moves, button presses and releases, the pointer leaving, the
// wheel and keys. The window hit-tests the tree, keeps the hot chain (the control under the
// pointer and its parents are "hot"), the pressed control (it holds the capture until release),
// and the focus. A release over the pressed control activates it (kEventClick). Controls removed
// while an event is handled are destroyed when it is done; the window object itself must not be
// destroyed from inside its own event handling (the host deletes it after the native window is
// gone).

#include <memory>
#include <string>
#include <vector>

#include "kit/base/weak_callback.h"
#include "kit/control/control.h"
#include "kit/markup/global_definitions.h"
#include "kit/window/window_host.h"

namespace ui {

class Box;

class Window : public virtual SupportWeakCallback {
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- content
    // Takes ownership of the root; the old root is destroyed. The tree joins the window and is
    // initialised, and a layout is requested.
    void SetRoot(Box* root);
    Box* GetRoot() const { return m_root.get(); }
    // The first control with this name in the tree (depth first), or null.
    Control* FindControl(const std::wstring& name) const;
    // The control the pointer would hit at `pt`, or null.
    Control* FindControl(const UiPoint& pt) const;

    // The folder of this window's layouts and pictures inside the theme ("pelzorvin"): relative
    // image paths are looked up there first.
    virtual std::wstring GetLayoutFolder() const { return {}; }

    // Classes, colours and fonts the window's layout defines for itself.
    GlobalDefinitions& GetDefinitions() { return m_definitions; }
    const GlobalDefinitions& GetDefinitions() const { return m_definitions; }

    // Attributes of the layout's <Window> element: "size" (w,h; either may be "auto"), "min_size", "max_size",
    // "caption" (l,t,r,b: the drag area; r/b 0 = to the edge), "round_corner" (radius),
    // "shadow" (true/false), "text" (the title), "size_box" (l,t,r,b resize borders),
    // "default_button" (the name of the button Enter activates from an edit).
    virtual bool SetAttribute(const std::wstring& name, const std::wstring& value);
    UiSize GetInitSize() const { return m_initSize; }
    // "size" may give "auto" for either part: the window then takes its content's natural size
    // between "min_size" and "max_size" (text wraps at the widest allowed width, then the height
    // follows). The host asks once the window is initialised, so texts set there count.
    bool HasAutoSize() const { return m_autoWidth || m_autoHeight; }
    UiSize GetFittedSize() const;
    UiSize GetMinSize() const { return m_minSize; }
    UiSize GetMaxSize() const { return m_maxSize; }
    const UiRect& GetCaptionRect() const { return m_caption; }
    const UiMargin& GetSizeBox() const { return m_sizeBox; }
    int GetRoundCorner() const { return m_roundCorner; }
    bool HasShadow() const { return m_shadow; }
    const std::wstring& GetText() const { return m_text; }
    // The title; the native window shows it.
    void SetText(const std::wstring& text);

    // ---- host
    void SetHost(WindowHost* host) { m_host = host; }
    WindowHost* GetHost() const { return m_host; }
    // Dots per inch of the window's screen (96 at 100 %); the host sets it.
    unsigned GetDpi() const { return m_dpi; }
    void SetDpi(unsigned dpi) { m_dpi = dpi ? dpi : 96; }
    // `value` scaled from 96 DPI to the window's DPI.
    int ScaleByDpi(int value) const { return static_cast<int>(static_cast<long long>(value) * m_dpi / 96); }

    // ---- the native window (each does nothing, or answers false, without a host)
    void ShowWindow(ShowCommand command = ShowCommand::Show);
    bool IsMinimized() const { return m_host && m_host->IsMinimized(); }
    bool IsShown() const { return m_host && m_host->IsShown(); }
    // Centres the window over its owner, or over the screen without one.
    void CenterWindow();

    // ---- size, layout, painting
    // The window's client size; lays the tree out at once.
    void Resize(UiSize size);
    UiSize GetClientSize() const { return m_clientSize; }
    // Marks the tree for layout and tells the host.
    void NeedLayout();
    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    // Lays the tree out when marked (repeats while event handlers mark it again, a few times).
    void ArrangeIfNeeded();
    void Invalidate(const UiRect& rect);
    void Paint(IRender& render, const UiRect& dirty);

    // ---- input entry points
    void OnMouseMove(const UiPoint& pt, unsigned modifiers = kModNone);
    void OnMouseButtonDown(const UiPoint& pt, MouseButton button = MouseButton::Left, unsigned modifiers = kModNone);
    void OnMouseButtonUp(const UiPoint& pt, MouseButton button = MouseButton::Left, unsigned modifiers = kModNone);
    // The pointer left the window.
    void OnMouseLeave();
    // The window lost the mouse capture (a modal run or a popup took it): the pressed control
    // is released without a click.
    void OnCaptureLost();
    // True when a scroll box moved.
    bool OnMouseWheel(const UiPoint& pt, int delta, unsigned modifiers = kModNone);
    // Tab and Shift+Tab move the focus; Enter and Space activate the focused button, and Enter in
    // an edit activates the default button; Escape goes to OnEscape. True when the key was used
    // (an Escape no window takes is left to the host, which closes modal windows with it).
    bool OnKeyDown(Key key, unsigned modifiers = kModNone);
    // True when the point is in the caption area and not over a control that takes clicks there
    // (the host then lets the user drag the window).
    bool IsCaptionArea(const UiPoint& pt) const;

    Control* GetHoverControl() const { return m_hover; }
    Control* GetPushedControl() const { return m_pushed; }
    Control* GetFocusControl() const { return m_focus; }
    // Moves the focus (null clears it); fires kEventKillFocus and kEventSetFocus.
    void SetFocusControl(Control* control);
    // Next (or previous) visible, enabled tab stop after the focus, wrapping around; scroll boxes
    // around it move to show it.
    void FocusNext(bool backward);
    // An arrow key moves the focus among the tab stops beside it in its box: Left and Right in
    // reading order, Up and Down to the nearest one in the row above or below. False when there
    // is none that way (or the focus is an edit, which keeps its arrows).
    bool FocusNeighbour(Key key);
    void SetCursor(CursorType cursor);

    // ---- files dropped on the window
    bool IsAcceptDrop() const { return m_acceptDrop; }
    void SetAcceptDrop(bool accept) { m_acceptDrop = accept; }
    // The host calls it with the dropped paths, in drop order, when drops are accepted.
    virtual void OnDropFiles(const std::vector<std::wstring>& paths) { (void)paths; }

    // ---- closing
    // Starts closing with `value` (once): OnClosing runs, then the host closes the native window
    // and calls FinishClose; without a host FinishClose runs at once.
    void Close(unsigned value = 0);
    bool IsClosing() const { return m_closing; }
    unsigned GetCloseValue() const { return m_closeValue; }
    // The native window is gone: fires kEventWindowClose (wParam: the close value), then
    // OnWindowDestroyed. Runs once.
    void FinishClose();
    bool IsClosed() const { return m_closed; }
    void AttachWindowClose(EventCallback callback) { m_closeCallbacks.push_back(std::move(callback)); }

    // ---- for controls
    // A control joined the tree / left it (with everything below it) / is being destroyed.
    void OnControlAttached(Control* control);
    void OnControlDetached(Control* control);
    // A control (and what lies below it) was hidden or disabled: it loses hover, press and focus.
    void OnControlHidden(Control* control);
    // Destroys the control now, or after the event being dispatched when there is one.
    void DeleteControl(std::unique_ptr<Control> control);
    // Event dispatch depth: controls removed meanwhile are destroyed when it returns to 0.
    void BeginDispatch() { ++m_dispatchDepth; }
    void EndDispatch();

protected:
    // Escape reached the window (no control used it): true when the window took it. Nothing by
    // default.
    virtual bool OnEscape() { return false; }
    // When Close starts (the window still exists).
    virtual void OnClosing() {}
    // After kEventWindowClose, when the native window is gone.
    virtual void OnWindowDestroyed() {}

private:
    void UpdateHover(Control* target, const UiPoint& pt, unsigned modifiers);
    void ReleaseReferences(Control* control);
    EventArgs MakeArgs(EventType type, Control* sender, const UiPoint& pt, MouseButton button, unsigned modifiers) const;
    Control* FindDefaultButton() const;
    // Scrolls the scroll boxes around the focus so that it is seen.
    void RevealFocus();
    // The control a press at `pt` goes to: the hit control or the first parent that takes it.
    Control* PressTarget(Control* hit, const UiPoint& pt) const;

    std::unique_ptr<Box> m_root;
    GlobalDefinitions m_definitions;
    WindowHost* m_host = nullptr;
    unsigned m_dpi = 96;
    UiSize m_clientSize;
    bool m_layoutNeeded = false;
    bool m_arranging = false;

    UiSize m_initSize;
    bool m_autoWidth = false;
    bool m_autoHeight = false;
    UiSize m_minSize;
    UiSize m_maxSize;
    UiRect m_caption;
    UiMargin m_sizeBox;
    int m_roundCorner = 0;
    bool m_shadow = false;
    std::wstring m_text;
    std::wstring m_defaultButton;

    std::vector<Control*> m_hotChain;  // the hover control first, then its parents
    Control* m_hover = nullptr;
    Control* m_pushed = nullptr;
    Control* m_focus = nullptr;
    UiPoint m_lastMouse;
    bool m_acceptDrop = false;

    bool m_closing = false;
    bool m_closed = false;
    unsigned m_closeValue = 0;
    std::vector<EventCallback> m_closeCallbacks;

    int m_dispatchDepth = 0;
    std::vector<std::unique_ptr<Control>> m_pendingDeletes;
};

}  // namespace ui
