#pragma once
// A frame the user moves by dragging its inside and resizes by dragging its edges and corners,
// with the matching size cursors. It shows a picture (the add-image window's pictures) or only
// its border (the crop window's rectangle). Every change of its rectangle fires the kit's
// position-changed event. UI thread only.

#include <string>

#include "kit/control/control.h"

namespace ui {
class Window;
}

// The part of the frame a press grabbed.
enum class DragZone : int {
    None = 0,
    Move = 1,
    Left = 2,
    Right = 3,
    Top = 4,
    Bottom = 5,
    TopLeft = 6,
    TopRight = 7,
    BottomLeft = 8,
    BottomRight = 9,
};

// The cursor that shows what dragging `zone` does; arrow for None.
ui::CursorType DragCursor(DragZone zone);
// Shows that cursor over `window`.
void SetDragCursor(ui::Window& window, DragZone zone);

class CDraggableControlUI : public ui::Control {
public:
    explicit CDraggableControlUI(ui::Window* window);

    std::wstring GetType() const override { return L"DragControl"; }
    // Starts without a drag and listens to the mouse.
    void Init() override;

    // The zone under (x, y), window pixels: None outside the frame, an edge or a corner within
    // the border width of it, else Move. The border width is in the kit's logical pixels, so a
    // scaled screen neither widens nor narrows it.
    DragZone HitTest(int x, int y) const;
    // Follows the mouse while a press drags the frame; shows the zone's cursor either way.
    void OnDragMove(const ui::EventArgs& args);
    // Shows the picture at `path` filling the frame.
    void SetImage(const std::wstring& path);
    const std::wstring& GetImagePath() const { return imagePath; }
    // Gives the frame the size of `rect` and places it there (window pixels); it keeps that
    // place relative to its parent through later layouts.
    void PlaceAt(const ui::UiRect& rect);
    DragZone GetDragMode() const { return dragMode; }

private:
    DragZone dragMode = DragZone::None;
    ui::UiPoint pressPoint;
    ui::UiRect pressRect;
    int borderWidth = 5;
    std::wstring imagePath;
};
