#pragma once
// A drop-down list: a list of texts and one selected item, shown as the selected text. A click
// asks the host to show the list; choosing an item, and SetCurSel from code, fire kEventSelect
// (wParam the new index, lParam the old one or -1). UI thread only.

#include <vector>

#include "kit/control/label.h"

namespace ui {

class Combo : public LabelTemplate<Control> {
public:
    explicit Combo(Window* window = nullptr);

    std::wstring GetType() const override { return L"Combo"; }

    size_t GetCount() const { return m_items.size(); }
    // Empty past the end.
    std::wstring GetItemText(size_t index) const;
    // Returns the new item's index.
    size_t AddTextItem(const std::wstring& text);
    // At the end when `index` is past it; returns the item's index.
    size_t InsertTextItem(size_t index, const std::wstring& text);
    // Removing the selected item leaves nothing selected (no event).
    bool DeleteItem(size_t index);
    // Empties the list; nothing is selected afterwards (no event).
    void DeleteAllItems();

    // kInvalidIndex when nothing is selected.
    size_t GetCurSel() const { return m_curSel; }
    // Selects an item (kInvalidIndex: none). False for an index past the end. Fires kEventSelect
    // when the selection changes.
    bool SetCurSel(size_t index);

    int GetDropBoxHeight() const { return m_dropBoxHeight; }

    // "dropbox_height", then the label's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
    bool IsActivatable() const override { return true; }
    // Fires kEventClick and asks the host for the drop-down list.
    void Activate() override;

private:
    void ShowSelectedText();

    std::vector<std::wstring> m_items;
    size_t m_curSel = kInvalidIndex;
    int m_dropBoxHeight = 240;
};

}  // namespace ui
