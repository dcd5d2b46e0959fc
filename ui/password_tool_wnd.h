#pragma once
// The base of the two password tools (encrypt, decrypt): one PDF, the password typed into
// "password_edit" and a save that hands both to a document operation. The typed password stays
// in the edit and is never stored, logged or reported anywhere else; the copies a save makes are
// wiped when it ends. UI thread only.

#include <string>

#include "ui/base_wnd.h"

namespace ui {
class RichEdit;
}

class CPasswordToolWnd : public CBaseWnd {
protected:
    void OnInitWindow() override;
    virtual void SaveFile() = 0;

    // Held by a save from its start: when the save ends, whichever way, the window's copies of
    // the password are wiped (WipePassword).
    class PasswordUse {
    public:
        explicit PasswordUse(CPasswordToolWnd& window) : window(window) {}
        ~PasswordUse() { window.WipePassword(); }
        PasswordUse(const PasswordUse&) = delete;
        PasswordUse& operator=(const PasswordUse&) = delete;

    private:
        CPasswordToolWnd& window;
    };

    // Reads the text of "password_edit" as typed (not trimmed) into `typedPassword`. False after
    // the box "错误提示" / `missingText` when nothing is typed (or the layout has no edit).
    bool ReadPassword(const std::wstring& missingText);
    // Zeroes both copies of the password; the edit keeps the text, where the user sees it.
    void WipePassword() noexcept;

    // The password of the save under way, as typed and as the bytes the operation takes; empty
    // and zeroed between saves.
    std::wstring typedPassword;
    std::string passwordBytes;

    ui::RichEdit* passwordEdit = nullptr;
};
