#pragma once
// What a window needs from the native surface that shows it. The Qt host implements this for each
// window (one QWidget per kit window); a window without a host (tests, layout tools) still lays
// out, paints on demand and takes input through its entry points. UI thread only. A host that goes
// away before its window calls Window::SetHost(nullptr) first.

#include <string>

#include "kit/base/geometry.h"
#include "kit/control/control.h"

namespace ui {

class Combo;

// How a window is shown: Show (as it was), ShowNormal (also restored from minimised), Restore
// (back from minimised, as it was before), Minimize, Hide.
enum class ShowCommand { Show, ShowNormal, Restore, Minimize, Hide };

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Repaint this part of the window soon (Window::Paint).
    virtual void Invalidate(const UiRect& rect) = 0;
    // Call Window::ArrangeIfNeeded soon (a posted call, not from inside this one).
    virtual void RequestLayout() = 0;
    virtual void SetCursor(CursorType cursor) = 0;
    // Close the native window with `value`: when it is gone, call Window::FinishClose.
    virtual void RequestClose(unsigned value) = 0;

    // A control joined or left the window's tree (the host places native editors over
    // RichEdits, for example).
    virtual void ControlAttached(Control* control) { (void)control; }
    virtual void ControlDetached(Control* control) { (void)control; }
    // The focus moved (null: no control has it).
    virtual void FocusChanged(Control* control) { (void)control; }
    // A combo box was activated: show its drop-down list; a choice calls Combo::SetCurSel.
    virtual void ShowDropList(Combo& combo) { (void)combo; }

    // The native window's visibility, minimised state, place and title.
    virtual void Show(ShowCommand command) { (void)command; }
    virtual bool IsMinimized() const { return false; }
    virtual bool IsShown() const { return false; }
    // Centres the window over its owner, or over the screen without one.
    virtual void CenterWindow() {}
    virtual void SetTitle(const std::wstring& title) { (void)title; }
};

}  // namespace ui
