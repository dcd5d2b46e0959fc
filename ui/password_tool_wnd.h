#pragma once
// The base of the two password tools (encrypt, decrypt): one PDF, the password typed into
// "password_edit" and a save that hands both to a document operation. The typed password stays
// in the edit and is never stored, logged or reported anywhere else. UI thread only.

#include <string>

#include "ui/base_wnd.h"

namespace ui {
class RichEdit;
}

class CPasswordToolWnd : public CBaseWnd {
protected:
    void OnInitWindow() override;
    virtual void SaveFile() = 0;

    // The text of "password_edit" as typed (not trimmed). Empty after the box "错误提示" /
    // `missingText` when nothing is typed (or the layout has no edit).
    std::wstring ReadPassword(const std::wstring& missingText);

    ui::RichEdit* passwordEdit = nullptr;
};
