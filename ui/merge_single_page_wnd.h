#pragma once
// The tool window of the "合并一页" card: PDFs and pictures laid out rows x columns on sheets of
// a chosen paper size and orientation, with a live preview of each sheet built from the page
// pictures, and a save into one new PDF. UI thread only.
//
// Its own controls: "pdflist" (the sheet: sized, centred and filled with one row box per grid
// row), "direction_combo", "print_size_combo", "page_combo" (sheet "i/N"), "row_edit",
// "col_edit", "save_btn".

#include <string>

#include "ui/base_wnd.h"

namespace ui {
class Box;
class Combo;
class RichEdit;
}  // namespace ui

// Rows and columns a sheet may have.
inline constexpr int kMinGridCells = 1;
inline constexpr int kMaxGridCells = 20;

// The grid value an edit's text stands for: the decimal number of a text of digits only between
// kMinGridCells and kMaxGridCells; 0 for anything else (empty, "0", "21", "-1", "2a").
int ParseGridValue(const std::wstring& text);

// The offered file name: date, first file's stem, paper, "-纵向-" (orientation 2) or "-横向-",
// rows "X" cols, ".pdf".
std::wstring MergeSinglePageFileName(const std::wstring& firstFile, const std::wstring& paperName,
                                     int orientation, int rows, int cols);

class CMergeSinglePageWnd : public CBaseWnd {
public:
    CMergeSinglePageWnd() = default;

    std::wstring GetLayoutFile() const override;

    void DeleteSelectedFiles() override;
    void MoveFileUp() override;
    void MoveFileDown() override;
    void SortFiles() override;
    // Adds the pictures as the base does, tells the user when a file gave none, and refreshes.
    void OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path, const std::wstring& error,
                            const std::vector<std::wstring>& pictures) override;

    // Checks the inputs, asks for the output and writes the sheets.
    void SaveFile();
    // Rebuilds the sheet preview from the page entries, the grid, the paper and the orientation;
    // the sheet list is rebuilt unless the call comes from choosing a sheet. While the grid edits
    // hold no valid value the preview shows nothing.
    void RefreshPreview(bool fromSheetChoice);

protected:
    void OnInitWindow() override;

private:
    // Rows and columns from the edits; 0 when an edit holds no valid value.
    int GetRows() const;
    int GetCols() const;
    // The sheet list "1/N" ... "N/N" for `sheets`, keeping the chosen sheet when it still exists.
    void UpdateSheetList(size_t sheets);
    // Sizes and centres "pdflist" as a sheet of the chosen paper inside the room it has.
    void PlaceSheet();
    // One row box per grid row, one cell per column; cells show the entries from `first` on.
    void FillSheet(int rows, int cols, size_t first);

    ui::Box* sheetBox = nullptr;
    ui::Combo* directionCombo = nullptr;
    ui::Combo* paperCombo = nullptr;
    ui::Combo* sheetCombo = nullptr;
    ui::RichEdit* colEdit = nullptr;
    ui::RichEdit* rowEdit = nullptr;
    bool refreshing = false;
};
