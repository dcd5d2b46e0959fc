#pragma once
// The tool window of the "拆分" card: one PDF, a page rule such as "1,3,6-8", a live description
// of the documents the rule makes, and a save into a folder with one new PDF per document.
// UI thread only.

#include <string>

#include "app/split_rule.h"
#include "ui/base_wnd.h"

namespace ui {
class RichEdit;
}

class CSplitWnd : public CBaseWnd {
public:
    CSplitWnd() = default;

    std::wstring GetLayoutFile() const override;

    // "desc_edit" shows the example: the header and the documents of "1,3,6-8" on 10 pages.
    void InitRuleDesc();
    // "desc_edit" shows the documents of the rule in "page_edit" for the chosen file (nothing
    // changes while the rule is empty or no file is chosen; an invalid rule shows nothing).
    void UpdateRuleDesc();

    // The description follows the file too: a newly added file is described under the rule
    // typed, and without a file the example comes back.
    bool ShowFileInfo(FileRecord& record) override;
    void ClearFile() override;

protected:
    void OnInitWindow() override;

private:
    void SaveFile();

    ui::RichEdit* descEdit = nullptr;
    ui::RichEdit* pageEdit = nullptr;
};
