/*
 * Holds a control's text along with its font id, colours per state, format flags and padding. A
 * static name table turns layout attributes into changes of these. SetAttribute wraps this object
 * and its owner control in a Target, so each table entry can change the style and then ask the
 * owner to relayout or repaint. The font and colour lookups fall back step by step from the
 * window, to the global definitions, to a fixed default. Estimate and both Paint overloads use the
 * same padding rule, so measured and painted text agree.
 */
#include "kit/control/label_text.h"

#include <algorithm>

#include "kit/base/string_util.h"
#include "kit/control/attribute_table.h"
#include "kit/control/box.h"
#include "kit/window/global_manager.h"
#include "kit/window/window.h"

namespace ui {

namespace {

struct Target {
    LabelText& text;
    Control& owner;
};

bool StateColor(Target& t, const std::wstring& v, ControlState state) {
    UiColor color;
    if (!t.owner.ParseColor(v, color)) return false;
    t.text.SetTextColor(state, color);
    t.owner.Invalidate();
    return true;
}

// The flag is first cleared, then set only when the parsed value equals `whenTrue`. For example,
// "singleline" = "false" clears kTextSingleLine and, through the second call with `whenTrue`
// false, sets kTextWordBreak.
bool Flag(Target& t, const std::wstring& v, unsigned flag, bool whenTrue) {
    bool on = false;
    if (!StringUtil::ParseBool(v, on)) return false;
    unsigned format = t.text.GetFormat() & ~flag;
    if (on == whenTrue) format |= flag;
    t.text.SetFormat(format);
    t.owner.Relayout();
    t.owner.Invalidate();
    return true;
}

// "left", "center"/"hcenter", "right", "top", "vcenter", "bottom", separated by ',' or blanks.
bool TextAlign(Target& t, const std::wstring& v) {
    // The alignment bits are cleared first, so a missing word means left or top; those two have no
    // bits of their own. For example, "right, bottom" gives kTextRight | kTextBottom. Any unknown
    // word rejects the whole value and leaves the format unchanged.
    unsigned format = t.text.GetFormat() & ~(kTextCenter | kTextRight | kTextVCenter | kTextBottom);
    std::wstring text = v;
    for (wchar_t& c : text) {
        if (c == L',') c = L' ';
    }
    for (const std::wstring& piece : StringUtil::Split(text, L' ')) {
        const std::wstring word = StringUtil::ToLowerAscii(piece);
        if (word.empty() || word == L"left" || word == L"top") continue;
        if (word == L"center" || word == L"hcenter") format |= kTextCenter;
        else if (word == L"right") format |= kTextRight;
        else if (word == L"vcenter") format |= kTextVCenter;
        else if (word == L"bottom") format |= kTextBottom;
        else return false;
    }
    t.text.SetFormat(format);
    t.owner.Invalidate();
    return true;
}

const AttributeTable<Target>& Table() {
    // The table is built once, on first use. "text_color" and "normal_text_color" set the same
    // colour.
    static const AttributeTable<Target> table = {
        {L"font", [](Target& t, const std::wstring& v) {
             t.text.SetFontId(v);
             t.owner.Relayout();
             t.owner.Invalidate();
             return true;
         }},
        {L"normal_text_color", [](Target& t, const std::wstring& v) { return StateColor(t, v, ControlState::Normal); }},
        {L"text_color", [](Target& t, const std::wstring& v) { return StateColor(t, v, ControlState::Normal); }},
        {L"hot_text_color", [](Target& t, const std::wstring& v) { return StateColor(t, v, ControlState::Hot); }},
        {L"pushed_text_color", [](Target& t, const std::wstring& v) { return StateColor(t, v, ControlState::Pushed); }},
        {L"disabled_text_color", [](Target& t, const std::wstring& v) { return StateColor(t, v, ControlState::Disabled); }},
        {L"text_align", [](Target& t, const std::wstring& v) { return TextAlign(t, v); }},
        {L"text_padding", [](Target& t, const std::wstring& v) {
             UiMargin m;
             if (!StringUtil::ParseMargin(v, m)) return false;
             t.text.SetPadding(m);
             t.owner.Relayout();
             return true;
         }},
        {L"singleline", [](Target& t, const std::wstring& v) {
             // A value that does not parse fails here, so neither flag changes.
             if (!Flag(t, v, kTextSingleLine, true)) return false;
             // Text that is not single-line wraps at the control's width.
             return Flag(t, v, kTextWordBreak, false);
         }},
        {L"end_ellipsis", [](Target& t, const std::wstring& v) { return Flag(t, v, kTextEndEllipsis, true); }},
    };
    return table;
}

}  // namespace

// By default text is left-aligned, vertically centred and on a single line.
LabelText::LabelText() : m_format(kTextLeft | kTextVCenter | kTextSingleLine) {}

bool LabelText::SetText(const std::wstring& text) {
    // Returning false for the same text lets callers skip relayout, repaint and the change event.
    if (text == m_text) return false;
    m_text = text;
    return true;
}

bool LabelText::SetAttribute(Control& owner, const std::wstring& name, const std::wstring& value, bool& found) {
    Target target{*this, owner};
    return ApplyAttribute(Table(), target, name, value, found);
}

const FontInfo& LabelText::GetFont(const Control& owner) const {
    static const FontInfo kFallback;
    const GlobalDefinitions& global = GlobalManager::Instance().Definitions();
    if (const Window* window = owner.GetWindow()) {
        if (const FontInfo* font = window->GetDefinitions().FindFont(m_fontId)) return *font;
    }
    if (const FontInfo* font = global.FindFont(m_fontId)) return *font;
    if (const FontInfo* font = global.GetDefaultFont()) return *font;
    return kFallback;
}

UiColor LabelText::GetTextColor(const Control& owner, ControlState state) const {
    // When the entry for the state is empty, entry 0 is used. The `at` call throws for a state
    // index of 4 or more.
    UiColor color = m_colors.at(static_cast<size_t>(state));
    if (color.IsEmpty()) color = m_colors[0];
    // The name "default_text_color" is parsed through the owner. When that fails, opaque black is
    // used. The next line also covers a parse that succeeds but yields an empty colour.
    if (color.IsEmpty() && !owner.ParseColor(L"default_text_color", color)) color = UiColor(0xFF000000);
    if (color.IsEmpty()) color = UiColor(0xFF000000);
    return color;
}

namespace {

// The text's own padding inside the control's (a box keeps its padding for its children).
UiMargin TotalPadding(const Control& owner, const UiMargin& textPadding) {
    // A box keeps its own padding for its children, so only the text padding applies to it.
    const UiMargin outer = dynamic_cast<const Box*>(&owner) ? UiMargin{} : owner.GetPadding();
    return {outer.left + textPadding.left, outer.top + textPadding.top, outer.right + textPadding.right,
            outer.bottom + textPadding.bottom};
}

}  // namespace

UiSize LabelText::Estimate(const Control& owner, UiSize available, const std::wstring& text) const {
    const UiMargin padding = TotalPadding(owner, m_padding);
    // The width is clamped to 0 when the padding is wider than the available space. For example,
    // available 100 with padding 4 and 4 gives 92.
    const int maxWidth = available.cx - padding.Horizontal();
    const UiSize size = GlobalManager::Instance().GetTextMeasurer().MeasureText(
        text, GetFont(owner), maxWidth > 0 ? maxWidth : 0, m_format);
    return {size.cx + padding.Horizontal(), size.cy + padding.Vertical()};
}

void LabelText::Paint(IRender& render, const Control& owner, const std::wstring& text, UiColor color) const {
    if (text.empty()) return;
    render.DrawText(owner.GetRect().Deflate(TotalPadding(owner, m_padding)), text, color, GetFont(owner), m_format);
}

void LabelText::Paint(IRender& render, const Control& owner, const std::wstring& text, UiColor color, int scrollY,
                      int contentHeight) const {
    if (text.empty()) return;
    const UiMargin padding = TotalPadding(owner, m_padding);
    UiRect area = owner.GetRect().Deflate(padding);
    // The area moves up by `scrollY`, and its bottom is pushed down so the whole content fits. For
    // example, top 10, bottom 60, scrollY 20, contentHeight 200 and vertical padding 10 give top
    // -10 and bottom max(40, 180) = 180.
    area.top -= scrollY;
    area.bottom = std::max(area.bottom - scrollY, area.top + contentHeight - padding.Vertical());
    render.DrawText(area, text, color, GetFont(owner), m_format);
}

std::wstring LabelText::LangText(const std::wstring& id) { return GlobalManager::Instance().Lang().GetString(id); }

}  // namespace ui
