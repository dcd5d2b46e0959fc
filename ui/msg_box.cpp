/*
 * Runs a CMsgBoxWnd modally and centred, returning the code it closed with.
 */
#include "ui/msg_box.h"

#include "kit/host/window_service.h"
#include "ui/msg_box_wnd.h"

int ShowMsgBox(ui::Window* owner, const std::wstring& title, const std::wstring& text)
{
    CMsgBoxWnd box(title, text);
    ui::WindowCreateParam param;
    param.owner = owner;
    param.title = title;
    param.center = true;
    return static_cast<int>(ui::RunModal(box, param));
}
