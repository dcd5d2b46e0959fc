#pragma once
// The text part shared by labels, buttons, links, edits, combos and list items: the text, its
// font, colours per state, alignment, padding, and how it is measured and painted. UI thread only.

#include <array>
#include <string>

#include "kit/control/control.h"

namespace ui {

class LabelText {
public:
    LabelText();

    const std::wstring& GetText() const { return m_text; }
    // True when the text changed.
    bool SetText(const std::wstring& text);

    const std::wstring& GetFontId() const { return m_fontId; }
    void SetFontId(const std::wstring& fontId) { m_fontId = fontId; }
    unsigned GetFormat() const { return m_format; }
    void SetFormat(unsigned format) { m_format = format; }
    const UiMargin& GetPadding() const { return m_padding; }
    void SetPadding(const UiMargin& padding) { m_padding = padding; }
    void SetTextColor(ControlState state, UiColor color) { m_colors.at(static_cast<size_t>(state)) = color; }

    // "font", "normal_text_color" ("text_color"), "hot_text_color", "pushed_text_color",
    // "disabled_text_color", "text_align", "text_padding", "singleline", "end_ellipsis".
    // `found` tells whether the name is one of them; returns whether the value was taken.
    bool SetAttribute(Control& owner, const std::wstring& name, const std::wstring& value, bool& found);

    // The font for the owner's window (its own definitions first), never null.
    const FontInfo& GetFont(const Control& owner) const;
    // The colour for `state`; the normal one stands in for a missing one, then the definitions'
    // "default_text_color", then black.
    UiColor GetTextColor(const Control& owner, ControlState state) const;
    // The size `text` takes with padding, wrapping at the available width when not single-line.
    UiSize Estimate(const Control& owner, UiSize available, const std::wstring& text) const;
    void Paint(IRender& render, const Control& owner, const std::wstring& text, UiColor color) const;
    // Paints text of `contentHeight` (as Estimate gives it) moved up by `scrollY`; the caller
    // clips to what is seen.
    void Paint(IRender& render, const Control& owner, const std::wstring& text, UiColor color, int scrollY,
               int contentHeight) const;

    // The language file's text for `id` (empty when it has none).
    static std::wstring LangText(const std::wstring& id);

private:
    std::wstring m_text;
    std::wstring m_fontId;
    std::array<UiColor, 4> m_colors{};
    unsigned m_format;
    UiMargin m_padding;
};

}  // namespace ui
