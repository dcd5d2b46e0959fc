/*
 * Splits one PDF into several files by a page rule. The rule in page_edit is parsed against the
 * chosen file's page count and described in desc_edit on each edit or button press. The save
 * parses the rule again, asks for a folder and writes the groups there. Without a file, desc_edit
 * shows the example of a fixed rule on 10 pages, and ShowFileInfo and ClearFile keep the
 * description in step with the file.
 */
#include "ui/split_wnd.h"

#include <vector>

#include "app/dialogs.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/button.h"
#include "kit/control/rich_edit.h"
#include "ui/msg_box.h"
#include "pdf/ops/split_file.h"

namespace {

const wchar_t kErrorTitle[] = L"错误提示";
const wchar_t kExampleHeader[] =
    L"选择PDF页面分割的规则\r\n如选择【1,3,6-8】将把一个【10】页的文件分割成6个独立的PDF：\r\n";

}  // namespace

std::wstring CSplitWnd::GetLayoutFile() const {
    return L"splitWnd.xml";
}

void CSplitWnd::OnInitWindow() {
    descEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"desc_edit"));
    pageEdit = dynamic_cast<ui::RichEdit*>(FindControl(L"page_edit"));
    if (pageEdit != nullptr) {
        pageEdit->AttachTextChange([this](const ui::EventArgs&) {
            UpdateRuleDesc();
            return true;
        });
    }
    if (auto* button = dynamic_cast<ui::Button*>(FindControl(L"page_btn"))) {
        button->AttachClick([this](const ui::EventArgs&) {
            UpdateRuleDesc();
            return true;
        });
    }
    if (auto* button = dynamic_cast<ui::Button*>(FindControl(L"save_btn"))) {
        button->AttachClick([this](const ui::EventArgs&) {
            SaveFile();
            return true;
        });
    }
    InitRuleDesc();
    CBaseWnd::OnInitWindow();
}

void CSplitWnd::InitRuleDesc() {
    if (descEdit != nullptr)
        descEdit->SetText(kExampleHeader + DescribeSplitGroups(ParseSplitRule(10, L"1,3,6-8")));
}

void CSplitWnd::UpdateRuleDesc() {
    if (pageEdit == nullptr || descEdit == nullptr)
        return;
    const std::wstring rule = pageEdit->GetText();
    // An empty rule or a missing file leaves the previous description in place.
    if (rule.empty() || files.empty())
        return;
    // Only the first file's page count is used.
    descEdit->SetText(DescribeSplitGroups(ParseSplitRule(files.front().pageCount, rule)));
}

bool CSplitWnd::ShowFileInfo(FileRecord& record) {
    // Returns true whatever the base returns.
    CBaseWnd::ShowFileInfo(record);
    UpdateRuleDesc();
    return true;
}

void CSplitWnd::ClearFile() {
    CBaseWnd::ClearFile();
    // After the base clear no file is left, so UpdateRuleDesc would change nothing; the example is
    // put back instead.
    InitRuleDesc();
}

void CSplitWnd::SaveFile() {
    if (!CheckFileChosen(L"请选择要拆分的PDF文件"))
        return;
    const std::wstring rule = pageEdit != nullptr ? pageEdit->GetText() : std::wstring();
    if (rule.empty()) {
        ShowMsgBox(this, kErrorTitle, L"请输入拆分PDF文件的规则");
        return;
    }
    const FileRecord input = files.front();
    const SplitGroups groups = ParseSplitRule(input.pageCount, rule);
    // No groups means the rule did not parse against this page count, and nothing is written.
    if (groups.empty()) {
        ShowMsgBox(this, kErrorTitle, L"拆分PDF文件的规则解析失败");
        return;
    }
    // The folder dialog starts in the input file's own folder.
    const std::wstring folder = BrowseFolderDialog(this, L"选择要保存拆分文件的目录", GetFileFolder(input.path));
    if (folder.empty())
        return;
    PostOperationReport(1);
    std::vector<std::wstring> written;
    if (!PdfSplitFile(input.path, groups, folder, written)) {
        ShowMsgBox(this, kErrorTitle, L"拆分PDF失败");
        return;
    }
    ShowMsgBox(this, L"成功", L"拆分PDF完成,保存的文件夹为：" + folder);
    ShowResultInFileManager(folder);
}
