#pragma once
// The message box window: "msg.xml" (or the compact "minmsg.xml") with the title in
// "MessageTitle", the text in "MessageText", "confirm_btn" closing with 1 and the optional
// "cancel_btn" closing with 0. Run modally by ShowMsgBox. UI thread only.

#include <string>

#include "kit/window/window_impl_base.h"

class CMsgBoxWnd : public ui::WindowImplBase {
public:
    CMsgBoxWnd(std::wstring title, std::wstring text, bool mini = false);

    std::wstring GetLayoutFolder() const override;
    // "minmsg.xml" when mini, else "msg.xml".
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    bool mini;
    std::wstring title;
    std::wstring text;
};
