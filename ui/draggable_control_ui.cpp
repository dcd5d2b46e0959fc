/*
 * Implements the frame the mouse moves and resizes. A press asks HitTest for the zone under the
 * pointer and, when there is one, records the press point and rectangle. Each move derives the new
 * rectangle from those records and applies it with PlaceAt. A release clears the drag and restores
 * the arrow cursor. The cursor is set on both the control and its window so the two never
 * disagree.
 */
#include "ui/draggable_control_ui.h"

#include <algorithm>

#include "kit/image/image_attribute.h"
#include "kit/window/window.h"

// Opposite corners share a diagonal cursor: TopLeft and BottomRight use NW-SE, TopRight and
// BottomLeft use NE-SW. None falls through to the arrow.
ui::CursorType DragCursor(DragZone zone) {
    switch (zone) {
        case DragZone::Move:
            return ui::CursorType::SizeAll;
        case DragZone::Left:
        case DragZone::Right:
            return ui::CursorType::SizeWE;
        case DragZone::Top:
        case DragZone::Bottom:
            return ui::CursorType::SizeNS;
        case DragZone::TopLeft:
        case DragZone::BottomRight:
            return ui::CursorType::SizeNWSE;
        case DragZone::TopRight:
        case DragZone::BottomLeft:
            return ui::CursorType::SizeNESW;
        case DragZone::None:
            break;
    }
    return ui::CursorType::Arrow;
}

void SetDragCursor(ui::Window& window, DragZone zone) {
    window.SetCursor(DragCursor(zone));
}

CDraggableControlUI::CDraggableControlUI(ui::Window* window) : ui::Control(window) {}

void CDraggableControlUI::Init() {
    ui::Control::Init();
    dragMode = DragZone::None;
    borderWidth = 5;
    AttachButtonDown([this](const ui::EventArgs& args) {
        // A press outside the frame leaves dragMode None, so later moves only update the cursor.
        // The press point and rectangle are overwritten only when a drag actually starts.
        dragMode = HitTest(args.mousePos.x, args.mousePos.y);
        if (dragMode != DragZone::None) {
            pressPoint = args.mousePos;
            pressRect = GetRect();
        }
        return true;
    });
    AttachMouseMove([this](const ui::EventArgs& args) {
        OnDragMove(args);
        return true;
    });
    AttachButtonUp([this](const ui::EventArgs&) {
        dragMode = DragZone::None;
        SetCursorType(ui::CursorType::Arrow);
        if (GetWindow() != nullptr)
            SetDragCursor(*GetWindow(), DragZone::None);
        return true;
    });
}

DragZone CDraggableControlUI::HitTest(int x, int y) const {
    const ui::UiRect& rect = GetRect();
    if (!rect.Contains({x, y}))
        return DragZone::None;
    const int border = borderWidth;
    const int localX = x - rect.left;
    const int localY = y - rect.top;
    // Example: with border 5 and a frame 100 wide at left 20, x = 22 gives localX 2 < 5, so it is
    // near the left edge; x = 117 gives 97 > 95, so it is near the right edge. Corners are tested
    // before edges, so a point near two edges picks the corner.
    const bool nearLeft = localX < border;
    const bool nearRight = localX > rect.Width() - border;
    const bool nearTop = localY < border;
    const bool nearBottom = localY > rect.Height() - border;
    if (nearLeft && nearTop)
        return DragZone::TopLeft;
    if (nearRight && nearTop)
        return DragZone::TopRight;
    if (nearLeft && nearBottom)
        return DragZone::BottomLeft;
    if (nearRight && nearBottom)
        return DragZone::BottomRight;
    if (nearLeft)
        return DragZone::Left;
    if (nearRight)
        return DragZone::Right;
    if (nearTop)
        return DragZone::Top;
    if (nearBottom)
        return DragZone::Bottom;
    return DragZone::Move;
}

void CDraggableControlUI::OnDragMove(const ui::EventArgs& args) {
    // While dragging, the cursor keeps the grabbed zone's shape even when the pointer strays
    // inside the frame; otherwise it follows the zone under the pointer.
    const DragZone shown = dragMode != DragZone::None ? dragMode : HitTest(args.mousePos.x, args.mousePos.y);
    // The window takes the hovered control's cursor on every move: keep it in step.
    SetCursorType(DragCursor(shown));
    if (GetWindow() != nullptr)
        SetDragCursor(*GetWindow(), shown);
    if (dragMode == DragZone::None)
        return;

    // Every step starts from the press, so rounding never makes the frame creep.
    const int dx = args.mousePos.x - pressPoint.x;
    const int dy = args.mousePos.y - pressPoint.y;
    const ui::UiRect& from = pressRect;
    ui::UiRect rect = from;
    // These flags say which edges the zone moves; a corner sets two of them, an edge one.
    const bool left = dragMode == DragZone::Left || dragMode == DragZone::TopLeft || dragMode == DragZone::BottomLeft;
    const bool right =
        dragMode == DragZone::Right || dragMode == DragZone::TopRight || dragMode == DragZone::BottomRight;
    const bool top = dragMode == DragZone::Top || dragMode == DragZone::TopLeft || dragMode == DragZone::TopRight;
    const bool bottom =
        dragMode == DragZone::Bottom || dragMode == DragZone::BottomLeft || dragMode == DragZone::BottomRight;
    if (dragMode == DragZone::Move) {
        // Move shifts all four sides by the same amount, so the size stays as pressed.
        rect = from.Offset(dx, dy);
    } else {
        // An edge stops one pixel short of the opposite one: the frame never turns inside out.
        if (left)
            rect.left = std::min(from.left + dx, from.right - 1);
        if (right)
            rect.right = std::max(from.right + dx, from.left + 1);
        if (top)
            rect.top = std::min(from.top + dy, from.bottom - 1);
        if (bottom)
            rect.bottom = std::max(from.bottom + dy, from.top + 1);
    }
    PlaceAt(rect);
}

void CDraggableControlUI::SetImage(const std::wstring& path) {
    imagePath = path;
    // The raw path is kept for GetImagePath, while the quoted form goes into the kit's image
    // attribute.
    SetBkImage(L"file=" + ui::QuoteImageValue(path) + L" ");
}

void CDraggableControlUI::PlaceAt(const ui::UiRect& rect) {
    // The fixed size is set before MoveTo; a negative width or height leaves the previous fixed
    // size in place.
    if (rect.Width() >= 0)
        SetFixedWidth(rect.Width());
    if (rect.Height() >= 0)
        SetFixedHeight(rect.Height());
    MoveTo(rect);
}
