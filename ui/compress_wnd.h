#pragma once
// The tool window of the "压缩" card: one PDF saved again smaller. UI thread only.

#include "ui/base_wnd.h"

class CCompressWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();
};
