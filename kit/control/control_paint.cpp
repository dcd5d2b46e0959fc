// How a control paints itself through the host's IRender: background colour, background picture,
// state pictures, text, children, border.

#include "kit/control/control.h"
#include "kit/image/image.h"
#include "kit/window/global_manager.h"
#include "kit/window/window.h"

namespace ui {

// The order sets the layers: each step paints over the earlier ones, so children cover the
// control's pictures and text, and the border goes over the children. A hidden control, or one
// whose rectangle misses the dirty area, returns before painting anything, and so its children are
// not painted either.
void Control::Paint(IRender& render, const UiRect& dirty) {
    if (!m_visible || !m_rect.Intersects(dirty)) return;
    PaintBkColor(render);
    PaintBkImage(render);
    PaintStateImages(render);
    PaintText(render);
    PaintChildren(render, dirty);
    PaintBorder(render);
}

void Control::PaintBkColor(IRender& render) {
    const UiColor color = GetPaintBkColor();
    if (!color.IsEmpty()) render.FillRect(m_rect, color, m_borderRound);
}

void Control::PaintBkImage(IRender& render) {
    if (m_bkImage) PaintImage(render, *m_bkImage);
}

void Control::PaintStateImages(IRender& render) {
    if (Image* image = GetPaintStateImage()) PaintImage(render, *image);
    // The fore picture is painted after the state picture, so it lies on top of it.
    if (Image* fore = StateImage(m_foreImages)) PaintImage(render, *fore);
}

void Control::PaintText(IRender& render) { (void)render; }

void Control::PaintChildren(IRender& render, const UiRect& dirty) {
    (void)render;
    (void)dirty;
}

void Control::PaintBorder(IRender& render) {
    const UiColor color = GetPaintBorderColor();
    const UiMargin& b = m_borderSize;
    // Nothing is drawn when the border colour is empty or all four widths are zero.
    if (color.IsEmpty() || (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0)) return;
    // With equal widths a single outlined rectangle is drawn, using the dash setting and the round
    // corners. Uneven widths fall through to plain bands that use neither of them.
    if (b.left == b.top && b.left == b.right && b.left == b.bottom) {
        render.DrawRect(m_rect, UiPen{color, b.left, m_borderDashed}, m_borderRound);
        return;
    }
    // Sides of different widths are painted as four bands.
    const UiRect& r = m_rect;
    // The left and right bands span the full height and the top and bottom bands the full width,
    // so corners are filled twice. For example, left 2 and top 1 on a rectangle at 0,0 both cover
    // the pixel at 0,0.
    if (b.left > 0) render.FillRect({r.left, r.top, r.left + b.left, r.bottom}, color, 0);
    if (b.right > 0) render.FillRect({r.right - b.right, r.top, r.right, r.bottom}, color, 0);
    if (b.top > 0) render.FillRect({r.left, r.top, r.right, r.top + b.top}, color, 0);
    if (b.bottom > 0) render.FillRect({r.left, r.bottom - b.bottom, r.right, r.bottom}, color, 0);
}

void Control::PaintImage(IRender& render, Image& image) {
    if (image.IsEmpty()) return;
    GlobalManager& global = GlobalManager::Instance();
    // The file is resolved against the window's layout folder, or against an empty folder when the
    // control has no window. A path that cannot be resolved draws nothing.
    const ResolvedPath path = global.Resources().ResolveImage(
        image.GetAttribute().file, m_window ? m_window->GetLayoutFolder() : std::wstring());
    if (path.IsEmpty()) return;
    ImageInfo info;
    global.GetImageInfo(path, info);
    const ImageAttribute& attribute = image.GetAttribute();
    // The target rectangle is worked out inside the control's rectangle less its padding, from the
    // picture's own size. An empty result skips drawing and animation alike.
    const UiRect dest = attribute.CalcDestRect(m_rect.Deflate(m_padding), {info.width, info.height});
    if (dest.IsEmpty()) return;
    ImageDrawInfo draw;
    draw.path = path;
    draw.source = attribute.source;
    draw.corner = attribute.corner;
    draw.fade = static_cast<uint8_t>(attribute.fade);
    draw.xTiled = attribute.xTiled;
    draw.yTiled = attribute.yTiled;
    draw.frame = image.GetFrame();
    draw.rotation = image.GetRotation();
    render.DrawImage(dest, draw);
    // The animation steps run on the UI thread's timers, bound to the picture's own flag.
    const int rotateMs = path.onDisk ? 0 : global.Definitions().GetImageRotation(global.Resources().ThemeRelative(path.path));
    // Each animation step invalidates this control, so the next Paint draws the picture's new
    // frame or rotation.
    image.StartAnimation(info, rotateMs, global.Timer(), [this] { Invalidate(); });
}

}  // namespace ui
