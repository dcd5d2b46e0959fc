/*
 * Drives the "合并一页" tool window. On init it finds the sheet box, the two grid edits and three
 * combos, fills the combos, and binds each change to RefreshPreview: edit text, combo choices,
 * sheet box moves, list edits and page-picture loads. RefreshPreview reads rows and columns
 * through ParseGridValue, rebuilds the "i/N" sheet list, sizes and centres the sheet box for the
 * chosen paper through its margin, and fills the chosen sheet's cells with page pictures. The
 * refreshing flag makes any refresh asked for while one runs return at once. SaveFile checks the
 * grid and picture sizes again, asks for the output and passes the file list with NUpOptions to
 * PdfMergeToOnePage.
 */
#include "ui/merge_single_page_wnd.h"

#include <algorithm>
#include <vector>

#include "app/dialogs.h"
#include "app/file_util.h"
#include "app/static_tables.h"
#include "app/text_util.h"
#include "kit/control/box.h"
#include "kit/control/button.h"
#include "kit/control/combo.h"
#include "kit/control/hbox.h"
#include "kit/control/rich_edit.h"
#include "kit/image/image_attribute.h"
#include "pdf/ops/is_pdf_file.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/picture_check.h"
#include "ui/msg_box.h"

namespace {

const wchar_t kErrorTitle[] = L"错误提示";
const wchar_t kLandscape[] = L"横向";
const wchar_t kPortrait[] = L"纵向";
// Index of the portrait item: the combo gets landscape first (0), then portrait (1), the order
// ChosenOrientation relies on.
constexpr size_t kPortraitIndex = 1;
// Index into kPaperSizes used both for the paper combo's first selection and as ChosenPaper's
// fallback.
constexpr size_t kA4Index = 4;
// The preview shows a sheet at its physical size on a 96-dots-per-inch screen (shrunk when it
// does not fit), whatever the screen's own scale.
constexpr double kPreviewDpi = 96;
// Free room kept around the sheet, on each side.
constexpr int kSheetRoom = 10;

// Reads the grid value of an edit; 0 without the edit.
int GridValueOf(const ui::RichEdit* edit) {
    return edit != nullptr ? ParseGridValue(edit->GetText()) : 0;
}

// The paper row chosen in the combo; A4 when the combo is missing or holds no valid choice.
const PaperSize& ChosenPaper(const ui::Combo* combo) {
    const size_t index = combo != nullptr ? combo->GetCurSel() : ui::kInvalidIndex;
    // The bounds check keeps a selection outside the table from reading past it.
    return index < kPaperSizes.size() ? kPaperSizes[index] : kPaperSizes[kA4Index];
}

// 1 landscape, 2 portrait, from the orientation combo's index (portrait without a choice).
int ChosenOrientation(const ui::Combo* combo) {
    const size_t index = combo != nullptr ? combo->GetCurSel() : ui::kInvalidIndex;
    // Only index 0 means landscape; kInvalidIndex, like any other index, yields portrait (2).
    return index == 0 ? 1 : 2;
}

// A missing combo binds nothing; the handler always reports the event as handled.
template <typename Action>
void BindSelect(ui::Combo* combo, Action action) {
    if (combo != nullptr) {
        combo->AttachSelect([action](const ui::EventArgs&) {
            action();
            return true;
        });
    }
}

}  // namespace

int ParseGridValue(const std::wstring& text) {
    // Anything over two characters is rejected before parsing, so the value stays at most 99 and
    // cannot overflow; "021" gives 0 even though it would read as 21.
    if (text.empty() || text.size() > 2)
        return 0;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return 0;
        // Each digit shifts the value left: "12" gives 1, then 1*10+2 = 12.
        value = value * 10 + (c - L'0');
    }
    // Out-of-range numbers such as 0 or 35 return the same 0 as bad text, so callers treat 0 as
    // "no value".
    return value >= kMinGridCells && value <= kMaxGridCells ? value : 0;
}

std::wstring MergeSinglePageFileName(const std::wstring& firstFile, const std::wstring& paperName,
                                     int orientation, int rows, int cols) {
    // Stem "a", paper "A4", orientation 2, 3 rows and 2 cols give "a-A4-纵向-3X2.pdf" before
    // MakeDatedName; any orientation other than 2 gets the landscape marker.
    return MakeDatedName(GetFileStem(firstFile) + L"-" + paperName + (orientation == 2 ? L"-纵向-" : L"-横向-") +
                         IntToWString(rows) + L"X" + IntToWString(cols) + L".pdf");
}

std::wstring CMergeSinglePageWnd::GetLayoutFile() const {
    return L"mergeSinglePageWnd.xml";
}

void CMergeSinglePageWnd::OnInitWindow() {
    // These flags, read by the base, are set before CBaseWnd::OnInitWindow runs at the end of this
    // method.
    refreshing = false;
    singleFile = false;
    loadPages = true;
    acceptedKinds = kAcceptPdfAndImages;

    sheetBox = dynamic_cast<ui::Box*>(FindControl(L"pdflist"));
    colEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"col_edit"));
    rowEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"row_edit"));
    // Both edits share one handler, so each keystroke refreshes; text that does not parse hides
    // the sheet.
    for (ui::RichEdit* edit : {colEdit, rowEdit}) {
        if (edit != nullptr) {
            edit->AttachTextChange([this](const ui::EventArgs&) {
                RefreshPreview(false);
                return true;
            });
        }
    }

    // The first selections are made before the handlers are bound, so they refresh nothing.
    directionCombo = dynamic_cast<ui::Combo*>(FindControl(L"direction_combo"));
    if (directionCombo != nullptr) {
        directionCombo->AddTextItem(kLandscape);
        directionCombo->AddTextItem(kPortrait);
        directionCombo->SetCurSel(kPortraitIndex);
    }
    BindSelect(directionCombo, [this] { RefreshPreview(false); });
    paperCombo = dynamic_cast<ui::Combo*>(FindControl(L"print_size_combo"));
    if (paperCombo != nullptr) {
        // Combo items are added in table order, so the combo index is the kPaperSizes index that
        // ChosenPaper reads back.
        for (const PaperSize& paper : kPaperSizes)
            paperCombo->AddTextItem(AnsiToWide(paper.name));
        paperCombo->SetCurSel(kA4Index);
    }
    BindSelect(paperCombo, [this] { RefreshPreview(false); });
    sheetCombo = dynamic_cast<ui::Combo*>(FindControl(L"page_combo"));
    if (sheetCombo != nullptr) {
        // A placeholder until a refresh knows the entry count and UpdateSheetList replaces it.
        sheetCombo->AddTextItem(L"1/1");
        sheetCombo->SetCurSel(0);
    }
    // Choosing a sheet passes true, so the list is not rebuilt under the choice being made.
    BindSelect(sheetCombo, [this] { RefreshPreview(true); });

    if (auto* button = dynamic_cast<ui::Button*>(FindControl(L"save_btn"))) {
        button->AttachClick([this](const ui::EventArgs&) {
            SaveFile();
            return true;
        });
    }
    if (sheetBox != nullptr) {
        // Every move or resize of the sheet box refreshes, so the sheet follows its room.
        sheetBox->AttachPosChanged([this](const ui::EventArgs&) {
            RefreshPreview(false);
            return true;
        });
    }
    CBaseWnd::OnInitWindow();
    // The host may have laid the window out before it was initialised: the first refresh then
    // cannot wait for the sheet's first move.
    RefreshPreview(false);
}

// ---- edits of the list refresh the preview

void CMergeSinglePageWnd::DeleteSelectedFiles() {
    // Each list edit changes the order or count of entries, so the sheet count and cell contents
    // are rebuilt.
    CBaseWnd::DeleteSelectedFiles();
    RefreshPreview(false);
}

void CMergeSinglePageWnd::MoveFileUp() {
    CBaseWnd::MoveFileUp();
    RefreshPreview(false);
}

void CMergeSinglePageWnd::MoveFileDown() {
    CBaseWnd::MoveFileDown();
    RefreshPreview(false);
}

void CMergeSinglePageWnd::SortFiles() {
    CBaseWnd::SortFiles();
    RefreshPreview(false);
}

void CMergeSinglePageWnd::OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path,
                                             const std::wstring& error, const std::vector<std::wstring>& pictures) {
    // The base handler runs first, so the refresh below already sees the new pictures.
    CBaseWnd::OnPageImagesLoaded(insertIndex, fileIndex, path, error, pictures);
    // Without pictures the file would silently take no cell in the preview.
    if (pictures.empty()) {
        const std::wstring reason = error.empty() ? std::wstring(L"页面预览生成失败") : error;
        ShowMsgBox(this, kErrorTitle, GetFileName(path) + L"：" + reason);
    }
    RefreshPreview(false);
}

// ---- the preview

int CMergeSinglePageWnd::GetRows() const {
    return GridValueOf(rowEdit);
}

int CMergeSinglePageWnd::GetCols() const {
    return GridValueOf(colEdit);
}

void CMergeSinglePageWnd::RefreshPreview(bool fromSheetChoice) {
    // Re-entrant calls and a layout without "pdflist" do nothing.
    if (refreshing || sheetBox == nullptr)
        return;
    refreshing = true;
    // The guard clears the flag on every return path below, the early ones included.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{refreshing};

    const int rows = GetRows();
    const int cols = GetCols();
    sheetBox->RemoveAllItems();
    if (rows == 0 || cols == 0) {
        // No grid, no sheet: nothing is shown until both edits hold a valid value again.
        sheetBox->SetVisible(false);
        return;
    }
    sheetBox->SetVisible(true);

    // A 3x2 grid has 6 cells; 13 entries give (13+6-1)/6 = 3 sheets, the last with one entry, and
    // 0 entries give 0 sheets.
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    const size_t entries = GetPages().size();
    if (!fromSheetChoice)
        UpdateSheetList((entries + cells - 1) / cells);
    // Placed even with no entries, so an empty sheet of the paper's shape still shows.
    PlaceSheet();

    const size_t chosen = sheetCombo != nullptr ? sheetCombo->GetCurSel() : ui::kInvalidIndex;
    if (chosen == ui::kInvalidIndex || chosen >= (entries + cells - 1) / cells)
        return;  // no sheet chosen, or none with an entry: the empty sheet
    // Sheet i starts at entry i*cells: the third sheet (index 2) of a 3x2 grid starts at entry 12.
    FillSheet(rows, cols, chosen * cells);
}

void CMergeSinglePageWnd::UpdateSheetList(size_t sheets) {
    // An unchanged count leaves the list, and so the user's choice, untouched.
    if (sheetCombo == nullptr || sheetCombo->GetCount() == sheets)
        return;
    // The choice is kept by index: going from 5 to 3 sheets while on sheet 4 falls back to sheet
    // 1.
    size_t chosen = sheetCombo->GetCurSel();
    if (chosen == ui::kInvalidIndex || chosen >= sheets)
        chosen = 0;
    sheetCombo->DeleteAllItems();
    const std::wstring count = IntToWString(static_cast<int>(sheets));
    for (size_t i = 1; i <= sheets; ++i)
        sheetCombo->AddTextItem(IntToWString(static_cast<int>(i)) + L"/" + count);
    // With zero sheets the combo stays empty and nothing is selected.
    if (sheets > 0)
        sheetCombo->SetCurSel(chosen);
}

void CMergeSinglePageWnd::PlaceSheet() {
    const PaperSize& paper = ChosenPaper(paperCombo);
    const bool portrait = ChosenOrientation(directionCombo) == 2;
    // Table sizes are read as portrait; landscape swaps width and height.
    const double widthMm = portrait ? paper.widthMm : paper.heightMm;
    const double heightMm = portrait ? paper.heightMm : paper.widthMm;
    // Millimetres to pixels at kPreviewDpi: a 210 mm side gives 96*210/25.4 = 793.7, truncated to
    // 793.
    int width = static_cast<int>(kPreviewDpi * widthMm / 25.4);
    int height = static_cast<int>(kPreviewDpi * heightMm / 25.4);

    // The room counts the list's own margin in, so a second refresh finds the same room.
    const ui::UiRect rect = sheetBox->GetRect();
    const ui::UiMargin margin = sheetBox->GetMargin();
    const int availWidth = rect.Width() + margin.left + margin.right - 2 * kSheetRoom;
    const int availHeight = rect.Height() + margin.top + margin.bottom - 2 * kSheetRoom;
    if (availWidth <= 0 || availHeight <= 0 || width <= 0 || height <= 0)
        return;  // not laid out yet: the first layout refreshes again
    if (availWidth < width || availHeight < height) {
        // Shrinks both sides by the tighter ratio: 793x1122 in a 500x900 room uses min(0.63, 0.80)
        // = 0.63, about 500x707.
        const float scale = std::min(static_cast<float>(availWidth) / static_cast<float>(width),
                                     static_cast<float>(availHeight) / static_cast<float>(height));
        // At least 1 pixel, so a tiny room never gives a zero-sized sheet.
        width = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
        height = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    }
    // Spare room is split evenly: 20 spare pixels give 10 on each side plus kSheetRoom.
    const int mx = (availWidth - width) / 2 + kSheetRoom;
    const int my = (availHeight - height) / 2 + kSheetRoom;
    const std::wstring x = IntToWString(mx);
    const std::wstring y = IntToWString(my);
    // Setting the margin to the leftover room on each side is what sizes and centres the box; left
    // and right share x, top and bottom share y.
    sheetBox->SetAttribute(L"margin", x + L"," + y + L"," + x + L"," + y);
}

void CMergeSinglePageWnd::FillSheet(int rows, int cols, size_t first) {
    // A copy of the entries, read once for the whole sheet.
    const std::vector<PageRecord> pages = GetPages();
    // Integer percentages: 3 rows get 33% each, so the rows fill 99% of the sheet.
    const std::wstring rowHeight = IntToWString(100 / rows) + L"%";
    const std::wstring cellWidth = IntToWString(100 / cols) + L"%";
    for (int r = 0; r < rows; ++r) {
        // Rows and cells are built anew on each refresh, after RemoveAllItems cleared the previous
        // ones.
        auto* row = new ui::HBox(this);
        for (int c = 0; c < cols; ++c) {
            auto* cell = new ui::Button(this);
            cell->SetAttribute(L"padding", L"10,10,10,10");
            cell->SetAttribute(L"halign", L"center");
            cell->SetAttribute(L"valign", L"center");
            cell->SetAttribute(L"width", cellWidth);
            cell->SetAttribute(L"height", L"100%");
            // A faint frame shows the grid; cells are pictures, not stops for the keyboard.
            cell->SetAttribute(L"class", L"sheet_cell");
            // Row-major entry index: with first 6 and 2 columns, row 1 column 0 shows entry 8.
            const size_t k = first + static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
            // Cells past the last entry stay blank, so the last sheet keeps its full grid.
            if (k < pages.size()) {
                cell->SetAttribute(L"bkimage", L"file=" + ui::QuoteImageValue(pages[k].imagePath) +
                                                   L" adaptive_dest_rect='true' halign='center' valign='center'");
            }
            row->AddItem(cell);
        }
        row->SetAttribute(L"height", rowHeight);
        sheetBox->AddItem(row);
    }
}

// ---- saving

void CMergeSinglePageWnd::SaveFile() {
    if (!CheckFileChosen(L"请选择要合并的文件"))
        return;
    NUpOptions options;
    options.orientation = ChosenOrientation(directionCombo);
    options.paper = &ChosenPaper(paperCombo);
    options.rows = GetRows();
    options.cols = GetCols();
    // Rejected whenever ParseGridValue found no valid value in either edit.
    if (options.rows == 0 || options.cols == 0) {
        ShowMsgBox(this, kErrorTitle, L"行数和列数请输入1到20之间的数字");
        return;
    }
    // Only non-PDF files are checked; the first picture over budget stops the save before any
    // dialog opens.
    for (const FileRecord& file : files) {
        if (!IsPdfFile(file.path) && !PictureFitsBudget(file.path)) {
            ShowMsgBox(this, kErrorTitle, L"图片过大，无法处理");
            return;
        }
    }
    const std::wstring defaultName = MergeSinglePageFileName(files.front().path, AnsiToWide(options.paper->name),
                                                             options.orientation, options.rows, options.cols);
    const std::wstring output = SaveFileDialog(this, L"保存PDF", defaultName);
    if (output.empty()) {
        // Cancelling the dialog is reported as an error rather than passed over silently.
        ShowMsgBox(this, kErrorTitle, L"请选择要保存的PDF文件");
        return;
    }
    PostOperationReport(1);
    std::vector<std::wstring> inputs;
    inputs.reserve(files.size());
    for (const FileRecord& file : files)
        inputs.push_back(file.path);
    // The inputs are the listed file paths in list order, not the preview's page pictures.
    ShowSaveResult(PdfMergeToOnePage(inputs, output, options), L"编辑PDF", output);
}
