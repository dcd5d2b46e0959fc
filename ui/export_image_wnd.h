#pragma once
// The tool window of the "导出图片" card: the images embedded in one PDF written as picture
// files into a new folder inside the folder the user picks. UI thread only.

#include "ui/base_wnd.h"

class CExportImageWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
};
