/*
 * Builds the process-wide font knowledge that needs no document: the 14 standard names, a
 * lower-case alias map, and 256-entry Symbol and ZapfDingbats glyph tables made from thousandth-em
 * widths. It also holds the CJK key rows and per-script CJK advance tables. The registry is built
 * once through a function-local static. The CJK tables are measured lazily under one once_flag per
 * script from MuPDF's CJK font and the script's UTF-16 CMap.
 */
#include "pdf/layer/font_registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "pdf/mu/error.h"
#include "pdf/mu/handles.h"

namespace {

// Advance widths in 1/1000 em from Adobe's font metrics, by character code; -1 where the font
// has no glyph at that code.
const short kSymbolWidths[256] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    250, 333, 713, 500, 549, 833, 778, 439, 333, 333, 500, 549, 250, 549, 250, 278,
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 549, 549, 549, 444,
    549, 722, 667, 722, 612, 611, 763, 603, 722, 333, 631, 722, 686, 889, 722, 722,
    768, 741, 556, 592, 611, 690, 439, 768, 645, 795, 611, 333, 863, 333, 658, 500,
    500, 631, 549, 549, 494, 439, 521, 411, 603, 329, 603, 549, 549, 576, 521, 549,
    549, 521, 549, 603, 439, 576, 713, 686, 493, 686, 494, 480, 200, 480, 549, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    250, 620, 247, 549, 167, 713, 500, 753, 753, 753, 753, 1042, 987, 603, 987, 603,
    400, 549, 411, 549, 549, 713, 494, 460, 549, 549, 549, 549, 1000, 603, 1000, 658,
    823, 686, 795, 987, 768, 768, 823, 768, 768, 713, 713, 713, 713, 713, 713, 713,
    768, 713, 790, 790, 890, 823, 549, 250, 713, 603, 603, 1042, 987, 603, 987, 603,
    494, 329, 790, 790, 786, 713, 384, 384, 384, 384, 384, 384, 494, 494, 494, 494,
    -1, 329, 274, 686, 686, 686, 384, 384, 384, 384, 384, 384, 494, 494, 494, -1,
};
const short kZapfWidths[256] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    278, 974, 961, 974, 980, 719, 789, 790, 791, 690, 960, 939, 549, 855, 911, 933,
    911, 945, 974, 755, 846, 762, 761, 571, 677, 763, 760, 759, 754, 494, 552, 537,
    577, 692, 786, 788, 788, 790, 793, 794, 816, 823, 789, 841, 823, 833, 816, 831,
    923, 744, 723, 749, 790, 792, 695, 776, 768, 792, 759, 707, 708, 682, 701, 826,
    815, 789, 789, 707, 687, 696, 689, 786, 787, 713, 791, 785, 791, 873, 761, 762,
    762, 759, 759, 892, 892, 788, 784, 438, 138, 277, 415, 392, 392, 668, 668, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, 732, 544, 544, 910, 667, 760, 760, 776, 595, 694, 626, 788, 788, 788, 788,
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788,
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788,
    788, 788, 788, 788, 894, 838, 1016, 458, 748, 924, 748, 918, 927, 928, 928, 834,
    873, 828, 924, 924, 917, 930, 931, 463, 883, 836, 836, 867, 867, 696, 696, 874,
    -1, 874, 760, 946, 771, 865, 771, 888, 967, 888, 831, 873, 927, 970, -1, -1,
};

const char* const kBase14Names[14] = {
    "Courier",      "Courier-Oblique",     "Courier-Bold",       "Courier-BoldOblique",
    "Helvetica",    "Helvetica-Oblique",   "Helvetica-Bold",     "Helvetica-BoldOblique",
    "Times-Roman",  "Times-Italic",        "Times-Bold",         "Times-BoldItalic",
    "Symbol",       "ZapfDingbats"};

const std::pair<const char*, const char*> kShortAliases[14] = {
    {"helv", "Helvetica"},   {"heit", "Helvetica-Oblique"}, {"hebo", "Helvetica-Bold"},
    {"hebi", "Helvetica-BoldOblique"}, {"cour", "Courier"}, {"coit", "Courier-Oblique"},
    {"cobo", "Courier-Bold"}, {"cobi", "Courier-BoldOblique"}, {"tiro", "Times-Roman"},
    {"tibo", "Times-Bold"},   {"tiit", "Times-Italic"},     {"tibi", "Times-BoldItalic"},
    {"symb", "Symbol"},       {"zadb", "ZapfDingbats"}};

// One row per CJK key; the four plain keys and their "-s" serif forms share the same script
// number.
struct CjkKeyRow {
    const char* key;
    int ordering;
    bool serif;
};
const CjkKeyRow kCjkKeys[8] = {
    {"china-t", 0, false}, {"china-s", 1, false}, {"japan", 2, false},   {"korea", 3, false},
    {"china-ts", 0, true}, {"china-ss", 1, true}, {"japan-s", 2, true}, {"korea-s", 3, true}};

// Turns a thousandth-em width table into glyph entries: code 65 with width 500 becomes {65, 0.5},
// while a -1 entry becomes glyph 183 with `missingWidth`.
std::vector<GlyphWidth> GlyphTable(const short (&widths)[256], double missingWidth) {
    std::vector<GlyphWidth> glyphs;
    glyphs.reserve(256);
    for (int code = 0; code < 256; ++code) {
        if (widths[code] < 0)
            glyphs.push_back({183, missingWidth});
        else
            glyphs.push_back({code, widths[code] / 1000.0});
    }
    return glyphs;
}

// MuPDF's CMap for each script, in ordering order: the /Encoding pdf_add_cjk_font writes.
const char* const kCjkEncodings[4] = {"UniCNS-UTF16-H", "UniGB-UTF16-H", "UniJIS-UTF16-H",
                                      "UniKS-UTF16-H"};

// Releases the CMap through the shared context on every exit from MeasureCjkWidths, including an
// exception.
struct CmapDrop {
    void operator()(pdf_cmap* cmap) const { pdf_drop_cmap(mu::Ctx(), cmap); }
};

CjkWidths MeasureCjkWidths(int ordering) {
    CjkWidths widths;
    int size = 0;
    int index = 0;
    const unsigned char* data = mu::Call(fz_lookup_cjk_font, ordering, &size, &index);
    // No CJK font for the script leaves both tables empty, so every unit then advances one em.
    if (data == nullptr)
        return widths;
    const mu::Font font = mu::Own(fz_new_font_from_memory, static_cast<const char*>(nullptr),
                                  data, size, index, 0);
    const std::unique_ptr<pdf_cmap, CmapDrop> cmap(
        mu::Call(pdf_load_system_cmap, kCjkEncodings[ordering]));
    std::map<int, int> byCid;
    // Only printable ASCII is measured. CIDs of 0 or below are skipped, and when several units
    // share a CID the first unit's advance is kept.
    for (unsigned unit = 0x20; unit <= 0x7E; ++unit) {
        const int cid = pdf_lookup_cmap(cmap.get(), unit);
        if (cid <= 0 || byCid.contains(cid))
            continue;
        const int glyph = mu::Call(fz_encode_character, font.get(), static_cast<int>(unit));
        const float advance = mu::Call(fz_advance_glyph, font.get(), glyph, 0);
        // The advance is rounded to thousandths: 0.5 em becomes 500.
        byCid[cid] = static_cast<int>(std::lround(advance * 1000));
    }
    // Copying from the std::map leaves `cids` sorted by CID.
    widths.cids.assign(byCid.begin(), byCid.end());
    // Other codes of the same glyphs (a no-break space is the space) advance as far.
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        // Surrogate halves are skipped because they code no character on their own.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        const auto found = byCid.find(pdf_lookup_cmap(cmap.get(), unit));
        if (found != byCid.end())
            widths.units[unit] = found->second;
    }
    return widths;
}

std::string Lower(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

FontRegistry::FontRegistry()
    : base14Names(std::begin(kBase14Names), std::end(kBase14Names)),
      symbolGlyphs(GlyphTable(kSymbolWidths, 0.46)),
      zapfGlyphs(GlyphTable(kZapfWidths, 0.788)) {
    // Standard names are stored lower-cased and the short aliases are already lower-case, so
    // StandardName only has to lower its query: "HELV" finds "helv".
    for (const std::string& name : base14Names)
        fontAliases[Lower(name)] = name;
    for (const auto& [alias, name] : kShortAliases)
        fontAliases[alias] = name;
}

const FontRegistry& FontRegistry::Instance() {
    static const FontRegistry registry;
    return registry;
}

std::string FontRegistry::StandardName(const std::string& name) const {
    const auto found = fontAliases.find(Lower(name));
    return found != fontAliases.end() ? found->second : "";
}

CjkFontKey LookUpCjkFontKey(const std::string& name) {
    for (const CjkKeyRow& row : kCjkKeys)
        if (name == row.key)
            return {row.ordering, row.serif};
    return {};
}

// The cast keeps bytes above 127 allowed. Byte 0 is caught by the first test before strchr, which
// would otherwise match the string's terminator.
bool CheckFontName(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 32 || std::strchr("()<>[]{}/%", c) != nullptr;
    });
}

int CjkWidths::Advance(unsigned unit) const {
    // A unit that is not listed advances 1000, one em.
    const auto found = units.find(unit);
    return found != units.end() ? found->second : 1000;
}

std::string CjkEncoding(int ordering) {
    return ordering >= 0 && ordering < 4 ? kCjkEncodings[ordering] : "";
}

// Each script is measured once for the process under its own once_flag. If a measurement throws,
// that flag stays unset and the next call measures again. An ordering outside 0..3 gets the shared
// empty table.
const CjkWidths& CjkFontWidths(int ordering) {
    static const CjkWidths none;
    static std::array<std::once_flag, 4> once;
    static std::array<CjkWidths, 4> measured;
    if (ordering < 0 || ordering >= 4)
        return none;
    std::call_once(once[static_cast<size_t>(ordering)],
                   [ordering] { measured[static_cast<size_t>(ordering)] = MeasureCjkWidths(ordering); });
    return measured[static_cast<size_t>(ordering)];
}
