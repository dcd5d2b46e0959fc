/*
 * Turns every page of one PDF clockwise. The combo lists three entries, and the selected index
 * plus one is the number of quarter turns passed to PdfRotatePages through the base class's
 * single-file save. The output name takes the selected entry's text as its suffix.
 */
#include "ui/rotate_wnd.h"

#include "kit/control/combo.h"
#include "pdf/ops/rotate_pages.h"
#include "ui/click_binding.h"

namespace {

// Entry k turns the pages k + 1 quarter turns clockwise.
const wchar_t* const kRotations[] = {L"顺时针90°", L"顺时针180°", L"顺时针270°"};

}  // namespace

std::wstring CRotateWnd::GetLayoutFile() const {
    return L"rotateWnd.xml";
}

void CRotateWnd::OnInitWindow() {
    singleFile = true;
    rotateCombo = dynamic_cast<ui::Combo*>(FindControl(L"rotate_combo"));
    if (rotateCombo != nullptr) {
        for (const wchar_t* text : kRotations)
            rotateCombo->AddTextItem(text);
        rotateCombo->SetCurSel(0);
    }
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CRotateWnd::SaveFile() {
    size_t index = rotateCombo != nullptr ? rotateCombo->GetCurSel() : 0;
    // A selection outside the table falls back to index 0, one quarter turn, so kRotations is
    // never read out of range.
    if (index >= std::size(kRotations))
        index = 0;
    // Index 0 gives 1 quarter turn (90°) and index 2 gives 3 (270°).
    const int quarterTurns = static_cast<int>(index) + 1;
    SaveSingleFile(L"请选择要旋转的PDF文件", L"旋转PDF", L"_" + std::wstring(kRotations[index]) + L".pdf",
                   [quarterTurns](const std::wstring& input, const std::wstring& output) {
                       return PdfRotatePages(input, output, quarterTurns);
                   });
}
