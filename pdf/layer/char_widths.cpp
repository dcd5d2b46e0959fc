/*
 * Computes per-code glyph widths for document fonts and the printed width of strings in standard
 * and CJK fonts. GetCharWidths takes a record found by FindFontInfo, the caller's record or one
 * extracted from the font object, completes it, and makes its glyph table at least 256 codes long
 * through GetGlyphWidths. It then stores the record in fontInfos under its xref. GetGlyphWidths
 * loads a base-14, embedded or MuPDF CJK font and measures each code. GetTextLength needs no
 * document: it sums em advances from the registry tables, a base-14 font or the CJK widths, then
 * scales by 11.
 */
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/text_util.h"
#include "pdf/layer/font_registry.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_fonts.h"

namespace {

// Points per em that GetTextLength scales its sums by: a sum of 1.5 em gives 16.5 points.
const float kTextSize = 11;

struct CjkFontName {
    const char* name;
    int ordering;
};
// Exact, case-sensitive base font names; two names map to each CJK script 0..3.
const CjkFontName kCjkFontNames[] = {{"Fangti", 0}, {"Ming", 0},   {"Heiti", 1},  {"Song", 1},
                                     {"Gothic", 2}, {"Mincho", 2}, {"Dotum", 3}, {"Batang", 3}};

int OrderingOfFontName(const std::string& name) {
    for (const CjkFontName& row : kCjkFontNames)
        if (name == row.name)
            return row.ordering;
    return -1;
}

bool IsSimpleType(const std::string& type) {
    return type == "Type1" || type == "MMType1" || type == "TrueType";
}

// A font made from an embedded file, or an empty handle when the file is damaged.
mu::Font FontFromFile(const mu::Buffer& buffer) {
    try {
        return mu::Own(fz_new_font_from_buffer, static_cast<const char*>(nullptr), buffer.get(),
                       0, 0);
    } catch (const mu::Error&) {
        return mu::Font();
    }
}

// Ascender, descender and box of a font record that is being built from its object.
void MeasureFontFromObject(FontInfo& record) {
    // Defaults kept when the object yields no file type at all, since the early return leaves
    // them.
    record.ascender = 0.8f;
    record.descender = -0.2f;
    if (record.ext.empty())
        return;
    if (record.content) {
        const mu::Font font = FontFromFile(record.content);
        if (!font) {
            // A damaged file scales the defaults to 0.96 and -0.24, the same pair as the "n/a"
            // case.
            record.ascender *= 1.2f;
            record.descender *= 1.2f;
            return;
        }
        record.ascender = mu::Call(fz_font_ascender, font.get());
        record.descender = mu::Call(fz_font_descender, font.get());
        record.bbox = mu::Call(fz_font_bbox, font.get());
        // Keeps the measured line height at least one em: ascender 0.75 and descender -0.2 give
        // 0.95; a box bottom of -0.3 lowers the descender to -0.3, otherwise the ascender becomes
        // 1 - (-0.2) = 1.2.
        if (record.ascender - record.descender < 1) {
            if (record.bbox.y0 < record.descender)
                record.descender = record.bbox.y0;
            else
                record.ascender = 1 - record.descender;
        }
    } else if (record.ext != "n/a") {
        record.ascender = 1.2f;
        record.descender = -0.2f;
    } else {
        record.ascender = 0.96f;
        record.descender = -0.24f;
    }
}

// Advance of the glyph of Unicode character `unicode` in units of the font size.
float Advance(fz_font* font, int unicode, int* glyph) {
    *glyph = mu::Call(fz_encode_character, font, unicode);
    return mu::Call(fz_advance_glyph, font, *glyph, 0);
}

}  // namespace

// A cached record wins over the caller's `record`, which is used only when its name is set. The
// glyphs are copied out before the record is moved into fontInfos, which replaces an entry with
// the same xref rather than adding a second one.
std::vector<GlyphWidth> PdfDocTools::GetCharWidths(int xref, int limit, FontInfo record) {
    const FontInfo cached = FindFontInfo(xref);
    if (!cached.name.empty()) {
        record = cached;
    } else {
        if (record.name.empty()) {
            record = ExtractFont(xref);
            MeasureFontFromObject(record);
        }
        if (record.ext.empty())
            throw std::invalid_argument("xref is not a font");
        // Only a record that is not cached is classified here; a cached one keeps its earlier
        // simple flag, ordering and glyphs.
        record.simple = IsSimpleType(record.type) ? 1 : 0;
        record.ordering = OrderingOfFontName(record.name);
        const FontRegistry& registry = FontRegistry::Instance();
        if (record.name == "Symbol")
            record.glyphs = registry.symbolGlyphs;
        else if (record.name == "ZapfDingbats")
            record.glyphs = registry.zapfGlyphs;
        else
            record.glyphs.clear();
    }
    // At least 256 codes: a limit of 100 asks for 256 and a limit of 300 asks for 300. Symbol's
    // 256 registry entries therefore survive unless more are asked for.
    const int count = std::max(256, limit);
    if (record.glyphs.size() < static_cast<size_t>(count)) {
        // Only non-CJK fonts are measured; a CJK record always leaves here with no glyph table
        // when it has fewer entries than asked for.
        if (record.ordering < 0)
            record.glyphs = GetGlyphWidths(xref, record.name, record.ordering, count);
        else
            record.glyphs.clear();  // CJK text is written by character code
    }
    record.xref = xref;
    std::vector<GlyphWidth> glyphs = record.glyphs;
    const auto same = std::find_if(fontInfos.begin(), fontInfos.end(),
                                   [xref](const FontInfo& info) { return info.xref == xref; });
    if (same != fontInfos.end())
        *same = std::move(record);
    else
        fontInfos.push_back(std::move(record));
    return glyphs;
}

// Returns an empty table when no font can be loaded: no base-14 data for `name` and no or damaged
// embedded file, or no MuPDF CJK font for `ordering`.
std::vector<GlyphWidth> PdfDocTools::GetGlyphWidths(int xref, const std::string& name,
                                                    int ordering, int limit) {
    RequireOpenDocument(document);
    const int count = std::max(256, limit);
    mu::Font font;
    if (ordering < 0) {
        int size = 0;
        // A base-14 name is served from MuPDF's built-in data before the document's own file is
        // read.
        const unsigned char* data = mu::Call(fz_lookup_base14_font, name.c_str(), &size);
        if (data != nullptr) {
            font = mu::Own(fz_new_font_from_memory, name.c_str(), data, size, 0, 0);
        } else {
            const mu::Buffer file = LoadFontFileBuffer(document.get(), xref);
            if (!file)
                return {};
            font = FontFromFile(file);
            if (!font)
                return {};
        }
    } else {
        int size = 0;
        int index = 0;
        const unsigned char* data = mu::Call(fz_lookup_cjk_font, ordering, &size, &index);
        if (data == nullptr)
            return {};
        font = mu::Own(fz_new_font_from_memory, static_cast<const char*>(nullptr), data, size,
                       index, 0);
    }
    std::vector<GlyphWidth> glyphs;
    glyphs.reserve(static_cast<size_t>(count));
    for (int code = 0; code < count; ++code) {
        int glyph = 0;
        if (ordering < 0) {
            // One-byte codes of our simple fonts are WinAnsi: measure the character they stand
            // for, not the Unicode character with the code's number.
            const int unicode = code < 256 ? fz_unicode_from_windows_1252[code] : code;
            const float advance = Advance(font.get(), unicode, &glyph);
            // Glyph 0 means the font has no glyph for the character, so its width is recorded as
            // 0.
            glyphs.push_back({glyph, glyph > 0 ? advance : 0.0});
        } else {
            const float advance = Advance(font.get(), code, &glyph);
            // CJK entries keep the code itself in the glyph field; code 0 is always {0, 0}.
            glyphs.push_back(code == 0 ? GlyphWidth{0, 0} : GlyphWidth{code, advance});
        }
    }
    return glyphs;
}

// Tries three routes in order: the Symbol/ZapfDingbats tables by byte, another base-14 font by
// UTF-8 character, and then a CJK key. Any other name or a MuPDF error returns 0.
float GetTextLength(const std::string& text, const std::string& fontName) {
    const FontRegistry& registry = FontRegistry::Instance();
    const std::string base = registry.StandardName(fontName);
    if (base == "Symbol" || base == "ZapfDingbats") {
        const std::vector<GlyphWidth>& table =
            base == "Symbol" ? registry.symbolGlyphs : registry.zapfGlyphs;
        double width = 0;
        // Each byte indexes the 256-entry table directly, so the text is not decoded as UTF-8
        // here.
        for (const char c : text)
            width += table[static_cast<unsigned char>(c)].width;
        return static_cast<float>(width * kTextSize);
    }
    if (!base.empty()) {
        try {
            const mu::Font font = mu::Own(fz_new_base14_font, base.c_str());
            double width = 0;
            for (size_t at = 0; at < text.size();) {
                int rune = 0;
                // Steps at least one byte so the loop always ends.
                at += static_cast<size_t>(std::max(1, fz_chartorune(&rune, text.c_str() + at)));
                // Measured by the character itself; what WinAnsi cannot code is written as a
                // middle dot.
                const int unicode = fz_windows_1252_from_unicode(rune) < 0 ? 0xB7 : rune;
                int glyph = 0;
                width += Advance(font.get(), unicode, &glyph);
            }
            return static_cast<float>(width * kTextSize);
        } catch (const mu::Error&) {
            return 0;
        }
    }
    // The CJK key is matched in lower case, so "JAPAN" finds ordering 2.
    std::string key = fontName;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const int ordering = LookUpCjkFontKey(key).ordering;
    if (ordering < 0)
        return 0;
    try {
        // The advances the font object declares: what every reader moves by.
        const CjkWidths& widths = CjkFontWidths(ordering);
        long thousandths = 0;
        for (const wchar_t c : AnsiToWide(text)) {
            const auto code = static_cast<unsigned long>(c);
            // A code above 0xFFFF counts 2000, two UTF-16 units of one em each; three one-em
            // characters sum to 3000, giving 33 points.
            thousandths += code > 0xFFFF ? 2000 : widths.Advance(static_cast<unsigned>(code));
        }
        return static_cast<float>(static_cast<double>(thousandths) / 1000 * kTextSize);
    } catch (const mu::Error&) {
        return 0;
    }
}
