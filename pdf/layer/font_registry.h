#pragma once
// What the layer knows about fonts without a document: the 14 standard font names and their
// aliases, the width tables of Symbol and ZapfDingbats, and the eight CJK font keys. Built once
// per process; read-only and safe to read from any thread afterwards.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/layer/font_info.h"

class FontRegistry {
public:
    // The registry, built on the first call (thread-safe). Never throws but for lack of memory.
    static const FontRegistry& Instance();

    // The standard font an alias or a standard name stands for, in any letter case
    // ("HELV" -> "Helvetica"); "" for any other name.
    std::string StandardName(const std::string& name) const;

    std::vector<std::string> base14Names;            // "Courier" ... "ZapfDingbats"
    std::map<std::string, std::string> fontAliases;  // lower-case key -> standard name
    std::vector<GlyphWidth> symbolGlyphs;            // 256 entries, index = code
    std::vector<GlyphWidth> zapfGlyphs;              // 256 entries, index = code

private:
    FontRegistry();
};

// A CJK font key ("china-t", "china-s", "japan", "korea" and their "-s" serif forms; exact
// match): its MuPDF script number (0..3) and serif flag.
struct CjkFontKey {
    int ordering = -1;
    bool serif = false;
};
// The key's script, or ordering -1 for a name that is no CJK key. Never throws.
CjkFontKey LookUpCjkFontKey(const std::string& name);

// The advances of the glyphs a CJK font of one script does not draw one em wide: the printable
// ASCII characters (proportional, about half an em) and every other code its encoding maps to
// the same glyphs. Measured from the CJK font MuPDF carries, the one readers draw an unembedded
// CJK font with; in thousandths of the font size, the unit of a font's /W array.
struct CjkWidths {
    std::vector<std::pair<int, int>> cids;     // CID -> advance, sorted by CID
    std::unordered_map<unsigned, int> units;   // UTF-16 unit -> advance
    // The advance of a UTF-16 unit: its own when listed, else one em (1000).
    int Advance(unsigned unit) const;
};
// The encoding a CJK font of script `ordering` (0..3) codes text with: UTF-16 units through
// MuPDF's "Uni...-UTF16-H" CMap of that script. Empty for any other ordering.
std::string CjkEncoding(int ordering);
// The widths of script `ordering` (0..3), measured on the first call for that script (any
// thread) and kept for the process; empty tables (every unit one em) for any other ordering or
// when MuPDF carries no CJK font. Throws mu::Error only when MuPDF runs out of memory.
const CjkWidths& CjkFontWidths(int ordering);

// True when `name` holds no byte 0..32 and none of "()<>[]{}/%". Never throws.
bool CheckFontName(const std::string& name);

// Width in points at 11 points of `text` (UTF-8) in a standard font or alias (any case), or in
// a CJK font key (any case) with the advances the layer's CJK font objects declare
// (CjkFontWidths: digits and Latin letters their own, about half an em; anything else one em
// per UTF-16 unit); 0 for any other font name. Characters a standard font cannot show count as
// U+00B7. Never throws.
float GetTextLength(const std::string& text, const std::string& fontName);
