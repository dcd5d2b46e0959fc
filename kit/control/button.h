#pragma once
// A clickable control: a label that takes the keyboard focus, centres its text and shows the hand
// cursor. Press and release over it (or Enter/Space while focused, or Activate()) fires
// kEventClick. Button = ButtonTemplate<Control>, ButtonBox = ButtonTemplate<Box>.

#include "kit/control/label.h"

namespace ui {

template <typename InheritType = Control>
class ButtonTemplate : public LabelTemplate<InheritType> {
public:
    explicit ButtonTemplate(Window* window = nullptr) : LabelTemplate<InheritType>(window) {
        this->SetTabStop(true);
        this->SetCursorType(CursorType::Hand);
        this->m_text.SetFormat(kTextCenter | kTextVCenter | kTextSingleLine);
    }

    std::wstring GetType() const override {
        return std::is_base_of_v<Box, InheritType> ? L"ButtonBox" : L"Button";
    }
    bool IsActivatable() const override { return true; }
};

using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;

}  // namespace ui
