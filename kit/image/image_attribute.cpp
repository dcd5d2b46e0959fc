/*
 * Parses image strings into ImageAttribute and works out where a picture is drawn. Parse trims the
 * text and treats it as a plain file path unless it begins with a full key assignment. Otherwise
 * SplitPairs cuts it into key/value pairs, and ApplyPair applies them in order onto a fresh
 * attribute that replaces the caller's only when every pair succeeds. CalcDestRect then turns the
 * attribute and the picture's natural size into a rectangle inside the control.
 */
#include "kit/image/image_attribute.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "kit/base/string_util.h"
#include "kit/layout/layout.h"

namespace ui {

namespace {

bool IsKeyStart(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; }
bool IsKeyChar(wchar_t c) { return IsKeyStart(c) || (c >= L'0' && c <= L'9'); }
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Length of "key=" followed by a quote at `pos` (blanks allowed around '='), 0 when there is none.
size_t KeyAssignmentAt(const std::wstring& text, size_t pos) {
    // Keys start with an ASCII letter or underscore; the result is the offset of the quote, e.g. 8
    // for "width = 'a'".
    if (pos >= text.size() || !IsKeyStart(text[pos])) return 0;
    size_t i = pos;
    while (i < text.size() && IsKeyChar(text[i])) ++i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || text[i] != L'=') return 0;
    ++i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || (text[i] != L'\'' && text[i] != L'"')) return 0;
    return i - pos;
}

// True when the apostrophe at `pos` closes its value: the text ends there, or blanks and then the
// next key assignment (or the end) follow.
bool ClosesValue(const std::wstring& text, size_t pos) {
    size_t i = pos + 1;
    if (i == text.size()) return true;
    // A non-blank right after the apostrophe keeps it literal, like the one in "Tom's".
    if (!IsSpace(text[i])) return false;
    while (i < text.size() && IsSpace(text[i])) ++i;
    // Blanks followed by text that is not key='... also keep it literal: in file='a' b.png' the
    // apostrophe after "a" stays in the value, giving "a' b.png".
    return i == text.size() || KeyAssignmentAt(text, i) > 0;
}

struct Pair {
    std::wstring key;
    std::wstring value;
};

// Fails on anything between pairs that is not a key assignment and on a value whose quote never
// closes. Duplicate keys are kept in text order, so the last one applied wins.
bool SplitPairs(const std::wstring& text, std::vector<Pair>& pairs) {
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) return true;
        if (KeyAssignmentAt(text, i) == 0) return false;
        Pair pair;
        while (IsKeyChar(text[i])) pair.key.push_back(text[i++]);
        while (text[i] != L'\'' && text[i] != L'"') ++i;
        const wchar_t quote = text[i++];
        bool closed = false;
        while (i < text.size()) {
            const wchar_t c = text[i];
            if (c != quote) {
                pair.value.push_back(c);
                ++i;
                continue;
            }
            // Only apostrophe values have the doubled form; a double-quoted value ends at its
            // first double quote and has no escape.
            if (quote == L'\'' && i + 1 < text.size() && text[i + 1] == L'\'') {
                pair.value.push_back(L'\'');
                i += 2;
                continue;
            }
            if (quote == L'"' || ClosesValue(text, i)) {
                ++i;
                closed = true;
                break;
            }
            pair.value.push_back(c);
            ++i;
        }
        if (!closed) return false;
        pairs.push_back(std::move(pair));
    }
}

// Unknown keys fall through to true and are ignored. Some keys are parsed straight into the
// attribute, but Parse drops the whole attribute on any false, so nothing partial escapes.
bool ApplyPair(ImageAttribute& a, const Pair& p) {
    const std::wstring& v = p.value;
    if (p.key == L"file" || p.key == L"res") {
        a.file = v;
    } else if (p.key == L"width" || p.key == L"height") {
        SizeValue size;
        if (!SizeValue::Parse(v, size)) return false;
        (p.key == L"width" ? a.width : a.height) = size;
    } else if (p.key == L"dest") {
        UiRect r;
        if (!StringUtil::ParseRect(v, r)) return false;
        a.dest = r;
    } else if (p.key == L"source") {
        return StringUtil::ParseRect(v, a.source);
    } else if (p.key == L"corner") {
        return StringUtil::ParseMargin(v, a.corner);
    } else if (p.key == L"fade") {
        int fade = 0;
        if (!StringUtil::ParseInt(v, fade)) return false;
        // fade='300' gives 255, and fade='-5' gives 0.
        a.fade = std::clamp(fade, 0, 255);
    } else if (p.key == L"xtiled") {
        return StringUtil::ParseBool(v, a.xTiled);
    } else if (p.key == L"ytiled") {
        return StringUtil::ParseBool(v, a.yTiled);
    } else if (p.key == L"adaptive_dest_rect") {
        return StringUtil::ParseBool(v, a.adaptiveDestRect);
    } else if (p.key == L"halign") {
        HorAlign align;
        if (!ParseHorAlign(v, align)) return false;
        a.halign = align;
    } else if (p.key == L"valign") {
        VerAlign align;
        if (!ParseVerAlign(v, align)) return false;
        a.valign = align;
    } else if (p.key == L"play_count") {
        return StringUtil::ParseInt(v, a.playCount);
    } else if (p.key == L"rotate") {
        int period = 0;
        // A negative period is rejected; rotate='0' is accepted and acts like no rotate key, since
        // StartAnimation then uses the default period.
        if (!StringUtil::ParseInt(v, period) || period < 0) return false;
        a.rotatePeriodMs = period;
    }
    return true;
}

// One axis of width/height: missing or auto gives the natural size, a percentage of the room
// truncates (50% of 101 is 50), and stretch takes the whole room.
int ResolveLength(const std::optional<SizeValue>& spec, int natural, int room) {
    if (!spec || spec->IsAuto()) return natural;
    if (spec->IsFixed()) return spec->pixels;
    if (spec->IsPercent()) return static_cast<int>(room * spec->percent / 100.0);
    return room;  // stretch
}

UiRect Align(const UiRect& rect, UiSize size, HorAlign h, VerAlign v) {
    int x = rect.left;
    // Centring uses integer division, so an odd spare pixel goes to the right or bottom; a size
    // larger than the rect gives a negative offset and the picture overhangs on both sides.
    if (h == HorAlign::Center) x += (rect.Width() - size.cx) / 2;
    if (h == HorAlign::Right) x = rect.right - size.cx;
    int y = rect.top;
    if (v == VerAlign::Center) y += (rect.Height() - size.cy) / 2;
    if (v == VerAlign::Bottom) y = rect.bottom - size.cy;
    return {x, y, x + size.cx, y + size.cy};
}

// `size` scaled by `scale`, truncated, at least one pixel each way.
UiSize Scale(UiSize size, double scale) {
    return {std::max(1, static_cast<int>(size.cx * scale)), std::max(1, static_cast<int>(size.cy * scale))};
}

}  // namespace

bool ImageAttribute::Parse(const std::wstring& text, ImageAttribute& attribute) {
    const std::wstring trimmed = StringUtil::Trim(text);
    ImageAttribute parsed;
    // Only a full key='... start counts as pairs, so a path like "a=b.png" stays a file path, and
    // an empty or blank text becomes an empty file.
    if (KeyAssignmentAt(trimmed, 0) == 0) {
        parsed.file = trimmed;
        attribute = std::move(parsed);
        return true;
    }
    std::vector<Pair> pairs;
    if (!SplitPairs(trimmed, pairs)) return false;
    for (const Pair& pair : pairs) {
        if (!ApplyPair(parsed, pair)) return false;
    }
    attribute = std::move(parsed);
    return true;
}

UiRect ImageAttribute::CalcDestRect(const UiRect& rect, UiSize imageSize) const {
    // A dest rectangle overrides every other placement key and ignores the picture's size.
    if (dest) return dest->Offset(rect.left, rect.top);
    const HorAlign h = halign.value_or(adaptiveDestRect ? HorAlign::Center : HorAlign::Left);
    const VerAlign v = valign.value_or(adaptiveDestRect ? VerAlign::Center : VerAlign::Top);
    if (adaptiveDestRect) {
        // A natural size that is empty or unknown cannot be scaled, so the whole rect is used.
        if (imageSize.cx <= 0 || imageSize.cy <= 0) return rect;
        // A 100x50 picture in a 40x40 rect gives min(0.4, 0.8) = 0.4, so 40x20, centred at top +
        // 10. Pictures smaller than the rect are scaled up too.
        const double scale = std::min(double(rect.Width()) / imageSize.cx, double(rect.Height()) / imageSize.cy);
        return Align(rect, Scale(imageSize, scale), h, v);
    }
    if (!width && !height && !halign && !valign) return rect;
    UiSize size{ResolveLength(width, imageSize.cx, rect.Width()), ResolveLength(height, imageSize.cy, rect.Height())};
    // Only when neither width nor height is given is an oversized natural size shrunk: a 200x100
    // picture in a 100x100 rect becomes 100x50. A negative rect gives scale 0, which Scale floors
    // to 1x1; a given width or height is kept even if it is larger than the rect.
    if (!width && !height && (size.cx > rect.Width() || size.cy > rect.Height()) && size.cx > 0 && size.cy > 0) {
        const double scale = std::min(double(rect.Width()) / size.cx, double(rect.Height()) / size.cy);
        size = Scale(size, std::max(0.0, scale));
    }
    return Align(rect, size, h, v);
}

// Every apostrophe is doubled, so SplitPairs reads the value back unchanged whatever follows it;
// double quotes need no escape inside apostrophes.
std::wstring QuoteImageValue(const std::wstring& value) {
    std::wstring quoted = L"'";
    for (wchar_t c : value) {
        quoted.push_back(c);
        if (c == L'\'') quoted.push_back(L'\'');
    }
    quoted.push_back(L'\'');
    return quoted;
}

}  // namespace ui
