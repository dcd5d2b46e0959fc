#pragma once
// The tool window of the "旋转" card: every page of one PDF turned clockwise by 90°, 180° or
// 270° ("rotate_combo"). UI thread only.

#include "ui/base_wnd.h"

class CRotateWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();

    ui::Combo* rotateCombo = nullptr;
};
