#pragma once
// The tool window of the "移除水印" card: one PDF saved without the content marked as
// artifacts, where watermarks usually sit. UI thread only.

#include "ui/base_wnd.h"

class CWaterMarkWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
};
