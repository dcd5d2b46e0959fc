#pragma once
// The tool window of the "图片转换PDF" card: a list of BMP, PNG, JPEG and GIF files becomes one
// PDF, one page per picture in list order. The conversion runs in the save handler. UI thread only.

#include "ui/list_tool_wnd.h"

class CMergeImageWnd : public CListToolWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
};
