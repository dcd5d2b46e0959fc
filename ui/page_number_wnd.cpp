/*
 * Sets up the page-number tool window and runs its save. SaveFile checks that a file is chosen,
 * parses the margin, reads both combo indices as the style and place, and hands them to
 * PdfAddPageNumbers through SaveSingleFile.
 */
#include "ui/page_number_wnd.h"

#include "kit/control/combo.h"
#include "kit/control/rich_edit.h"
#include "pdf/ops/add_page_numbers.h"
#include "ui/click_binding.h"
#include "ui/msg_box.h"

namespace {

// In PageNumberFormat and PageNumberPosition order: the index is the value.
const wchar_t* const kFormats[] = {L"1,2,3...",     L"1/X",           L"第1/X页",      L"第1页，共X页",
                                   L"-1-,-2-,-3-...", L"第一页",        L"第一页，共X页", L"I,II,III...",
                                   L"i,ii,iii...",  L"A,B,C...",      L"a,b,c..."};
const wchar_t* const kPositions[] = {L"顶部居中", L"顶部居左", L"顶部居右", L"底部居中", L"底部居左", L"底部居右"};
// Index in kPositions of the default place; also the fallback when the position combo gives no
// usable index.
constexpr size_t kBottomCentre = 3;

// Does nothing without a combo; otherwise appends the texts in table order, so item i is table
// entry i, then selects `selected`.
void Fill(ui::Combo* combo, const auto& texts, size_t selected) {
    if (combo == nullptr)
        return;
    for (const wchar_t* text : texts)
        combo->AddTextItem(text);
    combo->SetCurSel(selected);
}

// Without a combo, or for an index at or past `count` (e.g. 11 for the 11 formats), gives
// `fallback`.
int Selected(const ui::Combo* combo, size_t count, size_t fallback) {
    const size_t index = combo != nullptr ? combo->GetCurSel() : fallback;
    return static_cast<int>(index < count ? index : fallback);
}

}  // namespace

// At most three characters, all decimal digits; e.g. "100" gives 100, while "101", "0100" and "1a"
// give nothing. "" gives 0.
std::optional<int> ParsePageNumberMargin(const std::wstring& text) {
    if (text.size() > 3)
        return std::nullopt;
    int margin = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        margin = margin * 10 + (c - L'0');
    }
    if (margin > kMaxPageNumberMargin)
        return std::nullopt;
    return margin;
}

std::wstring CPageNumberWnd::GetLayoutFile() const {
    return L"pageNumberWnd.xml";
}

void CPageNumberWnd::OnInitWindow() {
    paddingEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"padding_edit"));
    pageCombo = dynamic_cast<ui::Combo*>(FindControl(L"page_combo"));
    Fill(pageCombo, kFormats, 0);
    posCombo = dynamic_cast<ui::Combo*>(FindControl(L"pos_combo"));
    Fill(posCombo, kPositions, kBottomCentre);
    BindClick(*this, L"save_btn", [this] { SaveFile(); });
    CBaseWnd::OnInitWindow();
}

void CPageNumberWnd::SaveFile() {
    if (!CheckFileChosen(L"请选择要添加页码的PDF文件"))
        return;
    // A margin past the page would put the number where nobody sees it.
    const std::optional<int> margin = ParsePageNumberMargin(paddingEdit != nullptr ? paddingEdit->GetText() : L"");
    if (!margin) {
        ShowMsgBox(this, L"错误提示", L"页边距请输入0到" + std::to_wstring(kMaxPageNumberMargin) + L"之间的整数");
        return;
    }
    const PageNumberFormat format = Selected(pageCombo, std::size(kFormats), 0);
    const PageNumberPosition position = Selected(posCombo, std::size(kPositions), kBottomCentre);
    SaveSingleFile(L"请选择要添加页码的PDF文件", L"添加页码", L"_添加页码.pdf",
                   [&](const std::wstring& input, const std::wstring& output) {
                       // The same parsed margin goes into both margin arguments.
                       return PdfAddPageNumbers(input, output, &position, &format, *margin, *margin, "china-ss");
                   });
}
