/*
 * Keeps a bar's value inside [min, max] and paints the filled share of its rectangle. Each bound
 * setter re-clamps the current value through SetValue, which alone fires kEventValueChange when
 * the value moves. PaintStateImages draws the control's own state images first, then the progress
 * colour, then the progress picture clipped to FilledRect.
 */
#include "kit/control/progress.h"

#include <algorithm>

#include "kit/base/string_util.h"
#include "kit/image/image.h"

namespace ui {

Progress::Progress(Window* window) : Control(window) {}

Progress::~Progress() = default;

void Progress::SetMinValue(int64_t value) {
    m_min = value;
    // Raising the minimum past the maximum drags the maximum along: min 150 with max 100 gives
    // [150, 150], and SetValue then moves the value to 150.
    if (m_max < m_min) m_max = m_min;
    SetValue(m_value);
    Invalidate();
}

void Progress::SetMaxValue(int64_t value) {
    m_max = std::max(value, m_min);
    SetValue(m_value);
    Invalidate();
}

void Progress::SetValue(int64_t value) {
    value = std::clamp(value, m_min, m_max);
    if (value == m_value) return;
    m_value = value;
    Invalidate();
    SendEvent(kEventValueChange, static_cast<size_t>(m_value));
}

bool Progress::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"min" || name == L"max" || name == L"value") {
        double number = 0;
        if (!StringUtil::ParseDouble(value, number)) return false;
        // Fractions are cut toward zero by the cast, so "42.9" sets 42 and "-0.5" sets 0.
        const int64_t v = static_cast<int64_t>(number);
        if (name == L"min") SetMinValue(v);
        else if (name == L"max") SetMaxValue(v);
        else SetValue(v);
        return true;
    }
    if (name == L"horizontal") {
        if (!StringUtil::ParseBool(value, m_horizontal)) return false;
        Invalidate();
        return true;
    }
    if (name == L"progress_color") return ParseColor(value, m_progressColor);
    if (name == L"progress_image") return SetImageSlot(m_progressImage, value);
    return Control::SetAttribute(name, value);
}

UiRect Progress::FilledRect() const {
    UiRect r = GetRect();
    // An empty range fills nothing, which also keeps the division below from dividing by zero.
    if (m_max <= m_min) return {};
    // With min 0, max 100 and value 25 on a horizontal bar 200 pixels wide, share is 0.25 and the
    // filled part ends 50 pixels right of the left edge; a vertical bar fills upward from the
    // bottom instead.
    const double share = double(m_value - m_min) / double(m_max - m_min);
    if (m_horizontal) r.right = r.left + static_cast<int>(r.Width() * share);
    else r.top = r.bottom - static_cast<int>(r.Height() * share);
    return r;
}

void Progress::PaintStateImages(IRender& render) {
    Control::PaintStateImages(render);
    const UiRect filled = FilledRect();
    if (filled.IsEmpty()) return;
    if (!m_progressColor.IsEmpty()) render.FillRect(filled, m_progressColor, GetBorderRound());
    if (m_progressImage && !m_progressImage->IsEmpty()) {
        render.PushClip(filled, GetBorderRound());
        PaintImage(render, *m_progressImage);
        render.PopClip();
    }
}

}  // namespace ui
