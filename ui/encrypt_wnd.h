#pragma once
// The tool window of the "添加密码" card: one PDF and a password; the save writes a copy that
// only that password opens (AES-256). UI thread only.

#include "ui/password_tool_wnd.h"

class CEncryptWnd : public CPasswordToolWnd {
public:
    std::wstring GetLayoutFile() const override;

private:
    void SaveFile() override;
};
