#pragma once
// One thumbnail of the add-image window's page list: the page picture fitted into its box and
// the page number beneath, in the normal or the selected look. Filled from the item layout
// "pelzorvin/thumbnailItem.xml". UI thread only.

#include <string>

#include "kit/control/label.h"
#include "kit/control/list_box_item.h"

struct PageRecord;

class CThumbnailItemUI : public ui::ListBoxItemTemplate<ui::Box> {
public:
    explicit CThumbnailItemUI(ui::Window* window);

    // Shows entry `index` (0-based): its picture and the number index + 1.
    void SetThumbnail(int index, const PageRecord& page, bool selected);
    // No background behind the picture and the number, black number.
    void ShowNormal();
    // Grey behind the picture, a blue number field with white text.
    void ShowSelected();

    int GetItemIndex() const { return itemIndex; }
    const std::wstring& GetImagePath() const { return imagePath; }

private:
    // Finds the children on first use (the layout is filled after construction).
    void FindChildren();
    // Background of the picture, background and text colour of the number (empty: none).
    void ApplyLook(const wchar_t* imageColor, const wchar_t* labelColor, const wchar_t* textColor);

    int itemIndex = -1;
    std::wstring imagePath;
    bool childrenFound = false;
    ui::Control* imageCtrl = nullptr;
    ui::Label* pageLabel = nullptr;
    ui::Control* imageBox = nullptr;
};
