#pragma once
// The tool window of the "删除密码" card: one PDF, locked or not, and its password; the save
// writes a copy without encryption. Unlike the other tools it takes a PDF that needs a password.
// UI thread only.

#include "ui/password_tool_wnd.h"

class CDecryptWnd : public CPasswordToolWnd {
public:
    std::wstring GetLayoutFile() const override;

    // A locked PDF is counted as far as it can be before its password is given; other files as
    // every tool counts them.
    bool CountFilePages(const std::wstring& path, int& count) override;
    // A locked PDF whose pages cannot be counted yet says so instead of a page count.
    bool ShowFileInfo(FileRecord& record) override;

private:
    void SaveFile() override;
};
