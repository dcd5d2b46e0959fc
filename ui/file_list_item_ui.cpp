/*
 * Builds one row of the file list. Create makes the row, fills it from the item layout through the
 * global manager, then passes the record's name, size and time to SetFileInfo. SetFileInfo writes
 * these into the named labels and sets the icon chosen from the name.
 */
#include "ui/file_list_item_ui.h"

#include "app/file_util.h"
#include "kit/control/label.h"
#include "kit/image/image_attribute.h"
#include "kit/window/global_manager.h"
#include "ui/file_record.h"

CFileListItemUI::CFileListItemUI(ui::Window* window) : ui::ListBoxItemTemplate<ui::Box>(window) {}

std::unique_ptr<CFileListItemUI> CFileListItemUI::Create(ui::Window* window, const FileRecord& record) {
    auto row = std::make_unique<CFileListItemUI>(window);
    ui::GlobalManager::Instance().FillBox(row.get(), L"pelzorvin/filelistitem.xml");
    row->SetFileInfo(record.name, record.sizeText, record.createTime);
    return row;
}

void CFileListItemUI::SetFileInfo(const std::wstring& name, const std::wstring& sizeText,
                                  const std::wstring& createTime) {
    // Each control is found by name and cast; one that is missing or of another type is skipped,
    // so a layout without it still works.
    if (auto* label = dynamic_cast<ui::Label*>(FindSubControl(L"filename_lbl")))
        label->SetText(name);
    if (auto* label = dynamic_cast<ui::Label*>(FindSubControl(L"filedesc_lbl")))
        label->SetText(L"文件大小：" + sizeText + L" 创建时间:" + createTime);
    if (ui::Control* icon = FindSubControl(L"control_img"))
        icon->SetBkImage(L"file=" + ui::QuoteImageValue(GetFileIconPath(name)));
}
