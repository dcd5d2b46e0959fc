#pragma once
// One row of a tool window's file list: the file-type icon, the file name, and its size and
// creation time. Filled from the item layout "pelzorvin/filelistitem.xml". UI thread only.

#include <memory>
#include <string>

#include "kit/control/list_box_item.h"

struct FileRecord;

class CFileListItemUI : public ui::ListBoxItemTemplate<ui::Box> {
public:
    explicit CFileListItemUI(ui::Window* window);

    // A new row for `window` filled from the item layout and showing `record`.
    static std::unique_ptr<CFileListItemUI> Create(ui::Window* window, const FileRecord& record);

    // "filename_lbl" shows the name, "filedesc_lbl" the size and creation time, "control_img"
    // the file-type icon for the name's extension. Missing controls are skipped.
    void SetFileInfo(const std::wstring& name, const std::wstring& sizeText, const std::wstring& createTime);
};
