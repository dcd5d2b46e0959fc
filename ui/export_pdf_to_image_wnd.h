#pragma once
// The tool window of the "转换PDF为图片" card: every page of one PDF rendered to "1.png",
// "2.png" ... in a new folder inside the folder the user picks. UI thread only.

#include "ui/base_wnd.h"

class CExportPdfToImageWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
};
