#pragma once
// The tool window of the "添加页码" card: one PDF saved with a number on every page, in the
// style of "page_combo", at the place of "pos_combo" and the margin of "padding_edit" (points).
// UI thread only.

#include <optional>

#include "ui/base_wnd.h"

namespace ui {
class RichEdit;
}

// The margin typed into the page-number window: digits only, 0 to kMaxPageNumberMargin points
// (empty means 0). Empty for anything else.
constexpr int kMaxPageNumberMargin = 100;
std::optional<int> ParsePageNumberMargin(const std::wstring& text);

class CPageNumberWnd : public CBaseWnd {
public:
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();

    ui::RichEdit* paddingEdit = nullptr;
    ui::Combo* pageCombo = nullptr;
    ui::Combo* posCombo = nullptr;
};
