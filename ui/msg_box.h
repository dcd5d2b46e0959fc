#pragma once
// The one message box of the program: a modal window from "msg.xml" with a title, a text, a
// confirm button and an optional cancel button. UI thread only.

#include <string>

#include "kit/window/window_impl_base.h"

// Returns 1 for "confirm_btn", 0 for "cancel_btn", 2 for Escape or the window's close command.
// `owner` may be null: the box is then modal to the active window.
int ShowMsgBox(ui::Window* owner, const std::wstring& title, const std::wstring& text);
