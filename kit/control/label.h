#pragma once
// Text on a control: LabelTemplate adds a text (with font, colours per state, alignment and
// padding) to any control or box. Label = LabelTemplate<Control>, LabelBox = LabelTemplate<Box>.
// A label that is not a box sizes itself to its text ("auto") unless told otherwise.

#include <type_traits>

#include "kit/control/box.h"
#include "kit/control/label_text.h"

namespace ui {

template <typename InheritType = Control>
class LabelTemplate : public InheritType {
public:
    explicit LabelTemplate(Window* window = nullptr) : InheritType(window) {
        if constexpr (!std::is_base_of_v<Box, InheritType>) {
            this->SetFixedWidth(SizeValue::Auto());
            this->SetFixedHeight(SizeValue::Auto());
        }
    }

    std::wstring GetType() const override {
        return std::is_base_of_v<Box, InheritType> ? L"LabelBox" : L"Label";
    }

    virtual std::wstring GetText() const { return m_text.GetText(); }
    // Fires kEventTextChange when the text changes.
    virtual void SetText(const std::wstring& text) {
        if (!m_text.SetText(text)) return;
        this->Relayout();
        this->Invalidate();
        this->SendEvent(kEventTextChange);
    }
    // The language file's text for `id`.
    void SetTextId(const std::wstring& id) { SetText(LabelText::LangText(id)); }
    LabelText& GetTextStyle() { return m_text; }
    const LabelText& GetTextStyle() const { return m_text; }

    // "text", "text_id" and the text attributes of LabelText, then the base's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override {
        if (name == L"text") {
            SetText(value);
            return true;
        }
        if (name == L"text_id") {
            SetTextId(value);
            return true;
        }
        bool found = false;
        const bool taken = m_text.SetAttribute(*this, name, value, found);
        return found ? taken : InheritType::SetAttribute(name, value);
    }

    UiSize EstimateSize(UiSize available) override {
        const UiSize text = m_text.Estimate(*this, available, GetDisplayText());
        const UiSize base = InheritType::EstimateSize(available);
        return {std::max(text.cx, base.cx), std::max(text.cy, base.cy)};
    }

protected:
    // What is painted and measured (an edit shows bullets for a password).
    virtual std::wstring GetDisplayText() const { return GetText(); }
    virtual UiColor GetPaintTextColor() const { return m_text.GetTextColor(*this, this->GetState()); }
    void PaintText(IRender& render) override {
        InheritType::PaintText(render);
        m_text.Paint(render, *this, GetDisplayText(), GetPaintTextColor());
    }

    LabelText m_text;
};

using Label = LabelTemplate<Control>;
using LabelBox = LabelTemplate<Box>;

}  // namespace ui
