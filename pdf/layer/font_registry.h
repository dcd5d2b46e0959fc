#pragma once
// What the layer knows about fonts without a document: the 14 standard font names and their
// aliases, the width tables of Symbol and ZapfDingbats, and the eight CJK font keys. Built once
// per process; read-only and safe to read from any thread afterwards.

#include <map>
#include <string>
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

// True when `name` holds no byte 0..32 and none of "()<>[]{}/%". Never throws.
bool CheckFontName(const std::string& name);

// Width in points at 11 points of `text` (UTF-8) in a standard font or alias (any case), or of
// one em per UTF-16 unit in a CJK font key; 0 for any other font name. Characters a standard
// font cannot show count as U+00B7. Never throws.
float GetTextLength(const std::string& text, const std::string& fontName);
