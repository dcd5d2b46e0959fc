#pragma once
// A progress bar: a value between a minimum and a maximum, painted as the filled share of the
// control ("progress_color", or the picture "progress_image"). UI thread only.

#include <cstdint>
#include <memory>

#include "kit/control/control.h"

namespace ui {

class Progress : public Control {
public:
    explicit Progress(Window* window = nullptr);
    ~Progress() override;

    std::wstring GetType() const override { return L"Progress"; }

    int64_t GetMinValue() const { return m_min; }
    int64_t GetMaxValue() const { return m_max; }
    int64_t GetValue() const { return m_value; }
    // The maximum is kept at or above the minimum; the value is clamped into the range again.
    void SetMinValue(int64_t value);
    void SetMaxValue(int64_t value);
    // Clamped to [min, max]; fires kEventValueChange when it changes.
    void SetValue(int64_t value);
    bool IsHorizontal() const { return m_horizontal; }

    // "min", "max", "value", "horizontal", "progress_color", "progress_image", then the control's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    void PaintStateImages(IRender& render) override;

private:
    // The filled part of the control's rectangle.
    UiRect FilledRect() const;

    int64_t m_min = 0;
    int64_t m_max = 100;
    int64_t m_value = 0;
    bool m_horizontal = true;
    UiColor m_progressColor;
    std::unique_ptr<Image> m_progressImage;
};

}  // namespace ui
