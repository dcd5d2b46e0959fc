#pragma once
// Native windows for kit windows: create one, run one modally, end the UI thread's loop. The
// program's windows use only this header and the kit's Window methods (ShowWindow, CenterWindow,
// IsMinimized, Close); Qt stays inside kit/host. UI thread only.
//
// Every window is a frameless top-level window drawn by the kit: its layout's "caption" area
// drags it, "round_corner" rounds it, and with "shadow" it has a soft shadow where the desktop
// composites windows (else, and without "shadow", a 1 px border). A window with an owner stays
// above it and is destroyed with it.

#include <functional>
#include <string>

#include "kit/window/window_impl_base.h"

namespace ui {

// The value a window is closed with when the desktop closes it (Alt+F4, the task bar) or when
// Escape ends a modal run.
inline constexpr unsigned kCloseCommandValue = 2;

struct WindowCreateParam {
    // The owner: the new window stays above it and is destroyed with it. May be null.
    Window* owner = nullptr;
    // The native title; empty: the layout's "text".
    std::wstring title;
    // Centred over the owner, or over the screen without one.
    bool center = true;
    // For windows made with new: the kit deletes the object after OnWindowDestroyed.
    bool deleteOnDestroy = false;
    // The UI thread's loop ends when this window is gone (the main window).
    bool quitOnDestroy = false;
};

// Makes the native window (hidden): builds the layout when the window has no tree yet, sizes it
// from the layout, titles and places it, then calls InitWindow. Show it with
// Window::ShowWindow. False when the layout cannot be built or the window has a native window
// already: nothing is made then, and the caller still owns the object.
bool CreateNativeWindow(WindowImplBase& window, const WindowCreateParam& param);

// Shows the window modally and returns the value it was closed with. Without an owner the box is
// modal to the active window and centred over it. It stays above the windows it blocks; one of
// them brought forward brings the box forward and gives it the keys. Posted tasks, timers and
// other windows' repaints go on meanwhile (the run is a nested Qt loop). The window object stays
// the caller's. Returns kCloseCommandValue when the layout cannot be built.
unsigned RunModal(WindowImplBase& window, const WindowCreateParam& param);

// Ends the UI thread's loop (the program's quit message). Does nothing without a running loop.
void PostQuitMessage();

// The kit window whose native window is active, else the one shown last; null when none is shown.
Window* GetActiveWindow();

// For the test driver: called inside every modal run once its window is shown. Null removes it.
void SetModalStartHook(std::function<void(Window& window)> hook);

}  // namespace ui
