// The attribute table of Control: every name a layout may set on any control.

#include "kit/base/string_util.h"
#include "kit/control/attribute_table.h"
#include "kit/control/control.h"
#include "kit/layout/layout.h"
#include "kit/image/image.h"
#include "kit/window/global_manager.h"

namespace ui {

// As a friend of Control, the table's setters write private fields directly. Every helper returns
// false without changing anything when the value does not parse.
struct ControlAttributes {
    using C = Control;

    // Both sides go through the setters, so a changed size asks for a layout and an equal one does
    // nothing.
    static bool Size(C& c, const std::wstring& v, bool width) {
        SizeValue size;
        if (!SizeValue::Parse(v, size)) return false;
        if (width) c.SetFixedWidth(size);
        else c.SetFixedHeight(size);
        return true;
    }
    static bool Limit(C& c, const std::wstring& v, bool isMin, bool width) {
        int n = 0;
        // Negative numbers are refused. Only the named side changes: max_width 300 on a control
        // with no maximum gives {300, INT_MAX}.
        if (!StringUtil::ParseInt(v, n) || n < 0) return false;
        UiSize size = isMin ? c.m_minSize : c.m_maxSize;
        (width ? size.cx : size.cy) = n;
        if (isMin) c.SetMinSize(size);
        else c.SetMaxSize(size);
        return true;
    }
    // Parses the value and hands it to a setter of the control.
    template <typename T, typename Parser>
    static bool Parsed(C& c, const std::wstring& v, Parser parse, void (Control::*set)(T)) {
        // std::decay_t strips const and reference, so setters taking const UiMargin& still parse
        // into a plain local.
        std::decay_t<T> value{};
        if (!parse(v, value)) return false;
        (c.*set)(value);
        return true;
    }
    // For flags without a setter of their own: the field is written directly, then both a layout
    // and a repaint are asked for, since either may change.
    static bool Bool(C& c, const std::wstring& v, bool& target) {
        bool b = false;
        if (!StringUtil::ParseBool(v, b)) return false;
        target = b;
        c.Relayout();
        c.Invalidate();
        return true;
    }
    // A name or text that does not resolve leaves the colour slot unchanged.
    static bool Color(C& c, const std::wstring& v, UiColor& target) {
        UiColor color;
        if (!c.ParseColor(v, color)) return false;
        target = color;
        c.Invalidate();
        return true;
    }
    // Uses the same rule as SetImageSlot: empty clears the slot. Unlike SetBkImage it never asks
    // for a layout.
    static bool StateImage(C& c, const std::wstring& v, std::unique_ptr<Image>& slot) {
        if (!Control::SetImageSlot(slot, v)) return false;
        c.Invalidate();
        return true;
    }

    static const AttributeTable<Control>& Table() {
        // Built once on first use and shared by every control. Names that write the same field,
        // such as bkcolor and normal_color, simply overwrite one another.
        static const AttributeTable<Control> table = {
            {L"name", [](C& c, const std::wstring& v) { c.SetName(v); return true; }},
            {L"class", [](C& c, const std::wstring& v) { c.ApplyClass(v); return true; }},
            {L"width", [](C& c, const std::wstring& v) { return Size(c, v, true); }},
            {L"height", [](C& c, const std::wstring& v) { return Size(c, v, false); }},
            {L"min_width", [](C& c, const std::wstring& v) { return Limit(c, v, true, true); }},
            {L"min_height", [](C& c, const std::wstring& v) { return Limit(c, v, true, false); }},
            {L"max_width", [](C& c, const std::wstring& v) { return Limit(c, v, false, true); }},
            {L"max_height", [](C& c, const std::wstring& v) { return Limit(c, v, false, false); }},
            {L"margin", [](C& c, const std::wstring& v) { return Parsed(c, v, StringUtil::ParseMargin, &Control::SetMargin); }},
            {L"padding", [](C& c, const std::wstring& v) { return Parsed(c, v, StringUtil::ParseMargin, &Control::SetPadding); }},
            {L"halign", [](C& c, const std::wstring& v) { return Parsed(c, v, ParseHorAlign, &Control::SetHorAlign); }},
            {L"valign", [](C& c, const std::wstring& v) { return Parsed(c, v, ParseVerAlign, &Control::SetVerAlign); }},
            {L"float", [](C& c, const std::wstring& v) { return Parsed(c, v, StringUtil::ParseBool, &Control::SetFloat); }},
            {L"pos", [](C& c, const std::wstring& v) {
                 UiRect r;
                 if (!StringUtil::ParseRect(v, r)) return false;
                 // Stored as given, in the same parent-relative terms MoveTo converts to; the next
                 // layout uses it.
                 c.m_floatPos = r;
                 c.Relayout();
                 return true;
             }},
            {L"visible", [](C& c, const std::wstring& v) { return Parsed(c, v, StringUtil::ParseBool, &Control::SetVisible); }},
            {L"enabled", [](C& c, const std::wstring& v) { return Parsed(c, v, StringUtil::ParseBool, &Control::SetEnabled); }},
            {L"mouse", [](C& c, const std::wstring& v) { return Bool(c, v, c.m_mouseEnabled); }},
            {L"tab_stop", [](C& c, const std::wstring& v) { return Bool(c, v, c.m_tabStop); }},
            {L"bkcolor", [](C& c, const std::wstring& v) { return Color(c, v, c.m_bkColors[0]); }},
            {L"normal_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_bkColors[0]); }},
            {L"hot_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_bkColors[1]); }},
            {L"pushed_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_bkColors[2]); }},
            {L"disabled_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_bkColors[3]); }},
            {L"bkimage", [](C& c, const std::wstring& v) { return c.SetBkImage(v); }},
            {L"normal_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_stateImages[0]); }},
            {L"hot_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_stateImages[1]); }},
            {L"pushed_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_stateImages[2]); }},
            {L"disabled_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_stateImages[3]); }},
            {L"fore_normal_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_foreImages[0]); }},
            {L"fore_hot_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_foreImages[1]); }},
            {L"fore_pushed_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_foreImages[2]); }},
            {L"fore_disabled_image", [](C& c, const std::wstring& v) { return StateImage(c, v, c.m_foreImages[3]); }},
            {L"border_size", [](C& c, const std::wstring& v) {
                 UiMargin m;
                 // A negative value on any side rejects the whole border and keeps the old one.
                 if (!StringUtil::ParseMargin(v, m) || m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0) return false;
                 c.m_borderSize = m;
                 c.Invalidate();
                 return true;
             }},
            {L"border_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_borderColors[0]); }},
            {L"normal_border_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_borderColors[0]); }},
            {L"hot_border_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_borderColors[1]); }},
            {L"pushed_border_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_borderColors[2]); }},
            {L"disabled_border_color", [](C& c, const std::wstring& v) { return Color(c, v, c.m_borderColors[3]); }},
            {L"border_round", [](C& c, const std::wstring& v) {
                 // "6" or "6,6" (the kit rounds both ways alike: the first number counts).
                 std::vector<int> pair;
                 int radius = 0;
                 // The two-number form is tried first, then a single number: "8,6" gives 8, while
                 // "-3" parses but fails the check below.
                 if (StringUtil::ParseIntList(v, pair, 2)) radius = pair[0];
                 else if (!StringUtil::ParseInt(v, radius)) return false;
                 if (radius < 0) return false;
                 c.m_borderRound = radius;
                 c.Invalidate();
                 return true;
             }},
            {L"border_dashed", [](C& c, const std::wstring& v) { return Bool(c, v, c.m_borderDashed); }},
            {L"tooltip_text", [](C& c, const std::wstring& v) { c.SetToolTipText(v); return true; }},
            {L"tooltip", [](C& c, const std::wstring& v) { c.SetToolTipText(v); return true; }},
            {L"tooltip_text_id", [](C& c, const std::wstring& v) {
                 // The value is a language key; the text found at this moment is what gets stored.
                 c.SetToolTipText(GlobalManager::Instance().Lang().GetString(v));
                 return true;
             }},
            {L"cursor", [](C& c, const std::wstring& v) { return ParseCursorType(v, c.m_cursor); }},
            {L"cursor_type", [](C& c, const std::wstring& v) { return ParseCursorType(v, c.m_cursor); }},
            {L"user_data", [](C& c, const std::wstring& v) { c.SetUserDataString(v); return true; }},
        };
        return table;
    }
};

bool Control::SetAttribute(const std::wstring& name, const std::wstring& value) {
    bool found = false;
    // Controls such as Combo handle their own names first and pass the rest to their base. An
    // unknown name or a bad value gives false.
    return ApplyAttribute(ControlAttributes::Table(), *this, name, value, found);
}

}  // namespace ui
