/*
 * Creates font objects in a PDF document, lists them in a page's /Font resources and reads fonts
 * back out. AddFontObject, through MakeFont, tries a built-in CJK font for a non-negative
 * ordering, then a standard font by name, then an embedded CID font from a file or buffer, and
 * describes the result as a FontInfo. InsertFont reuses a font the page already lists under the
 * requested name before creating one. InsertOwnFont creates at most one object per (name, file)
 * pair per parent, tracked in ownFonts, and finds a resource name that no other font on the page
 * holds. Both register a font's widths with the parent through GetCharWidths when FindFontInfo has
 * no record of it.
 */
#include "pdf/layer/pdf_fonts.h"

#include <cstdio>
#include <stdexcept>

#include "app/text_util.h"
#include "pdf/layer/font_registry.h"
#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_page_tools.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/layer/resource_scan.h"

namespace {

// pdf_to_name gives an empty string for anything that is no name, null included, so callers can
// compare the result without checks.
std::string NameText(pdf_obj* object) { return mu::Call(pdf_to_name, object); }

pdf_obj* Get(pdf_obj* dict, pdf_obj* key) { return mu::Call(pdf_dict_get, dict, key); }

// pdf_add_cjk_font declares no widths, so every glyph advances one em and digits and Latin
// letters (about half an em) stand apart in every reader. Their own advances go into the
// descendant font's /W, for the CIDs of the encoding they were measured through.
void DeclareCjkWidths(pdf_obj* font, int ordering) {
    // The widths come as (CID, advance) pairs, and runs are detected by comparing neighbours only.
    const CjkWidths& widths = CjkFontWidths(ordering);
    pdf_obj* descendant = mu::Call(pdf_array_get, Get(font, PDF_NAME(DescendantFonts)), 0);
    // Nothing is declared when the table is empty, when the font has no descendant, or when its
    // /Encoding is not the one the widths were measured through.
    if (widths.cids.empty() || descendant == nullptr ||
        NameText(Get(font, PDF_NAME(Encoding))) != CjkEncoding(ordering))
        return;
    // Any /W already on the descendant is replaced.
    pdf_obj* w = mu::Call(pdf_dict_put_array, descendant, PDF_NAME(W), 2);
    // Runs of consecutive CIDs as "first [w1 w2 ...]".
    for (size_t first = 0; first < widths.cids.size();) {
        size_t end = first + 1;
        // Example: the pairs (48,556), (49,556), (50,556), (65,667) give /W [48 [556 556 556] 65
        // [667]]. A run stops where a CID does not follow the previous one by exactly 1.
        while (end < widths.cids.size() && widths.cids[end].first == widths.cids[end - 1].first + 1)
            ++end;
        mu::Call(pdf_array_push_int, w, static_cast<int64_t>(widths.cids[first].first));
        pdf_obj* run = mu::Call(pdf_array_push_array, w, static_cast<int>(end - first));
        for (size_t i = first; i < end; ++i)
            mu::Call(pdf_array_push_int, run, static_cast<int64_t>(widths.cids[i].second));
        first = end;
    }
}

// The font MuPDF makes for a new font object, or an empty handle when none can be made.
struct NewFont {
    mu::Font font;
    mu::Object object;
    bool simple = false;
    bool embedded = false;  // made from a font file
};

NewFont MakeFont(pdf_document* document, const std::string& standardName,
                 const std::string& fontFile, const mu::Buffer& buffer, bool serif, int ordering) {
    NewFont made;
    // A negative ordering skips the CJK attempt. An ordering without built-in font data falls
    // through to the standard-name attempt.
    if (ordering >= 0) {
        int size = 0;
        int index = 0;
        const unsigned char* data = mu::Call(fz_lookup_cjk_font, ordering, &size, &index);
        if (data != nullptr) {
            // The font is read from the built-in data at the face index the lookup returned,
            // without a name.
            made.font = mu::Own(fz_new_font_from_memory, static_cast<const char*>(nullptr), data,
                                size, index, 0);
            // serif chooses between the built-in CJK families. The widths are declared right
            // after, while the object is new.
            made.object =
                mu::Own(pdf_add_cjk_font, document, made.font.get(), ordering, 0, serif ? 1 : 0);
            DeclareCjkWidths(made.object.get(), ordering);
            return made;
        }
    }
    if (!standardName.empty()) {
        int size = 0;
        // Only a standard font name finds data here; any other name falls through to the file or
        // buffer.
        const unsigned char* data =
            mu::Call(fz_lookup_base14_font, standardName.c_str(), &size);
        if (data != nullptr) {
            made.font = mu::Own(fz_new_font_from_memory, standardName.c_str(), data, size, 0, 0);
            // Standard fonts become simple fonts with Latin encoding and are not marked embedded,
            // so AddFontObject reports "n/a" as their extension.
            made.object = mu::Own(pdf_add_simple_font, document, made.font.get(),
                                  static_cast<int>(PDF_SIMPLE_ENCODING_LATIN));
            made.simple = true;
            return made;
        }
    }
    // MuPDF crashes on a font made from a null buffer: a name that is no font and comes without
    // a file ends here.
    if (fontFile.empty() && (!buffer || mu::Call(fz_buffer_storage, buffer.get(),
                                                 static_cast<unsigned char**>(nullptr)) == 0))
        throw std::runtime_error("Cannot insert font");
    // When both are given, the font file takes priority over the buffer; the face index is 0.
    if (!fontFile.empty())
        made.font = mu::Own(fz_new_font_from_file, static_cast<const char*>(nullptr),
                            fontFile.c_str(), 0, 0);
    else
        made.font = mu::Own(fz_new_font_from_buffer, static_cast<const char*>(nullptr),
                            buffer.get(), 0, 0);
    // Fonts from a file or buffer become CID fonts here, with the font program embedded.
    made.object = mu::Own(pdf_add_cid_font, document, made.font.get());
    made.embedded = true;
    return made;
}

}  // namespace

FontInfo AddFontObject(pdf_document* document, const std::string& standardName,
                       const std::string& fontFile, const mu::Buffer& buffer, bool serif,
                       int ordering) {
    // Each path through MakeFont either sets made.object or throws.
    const NewFont made = MakeFont(document, standardName, fontFile, buffer, serif, ordering);
    FontInfo info;
    info.xref = mu::Call(pdf_to_num, made.object.get());
    // Names pass through EscapeNameString before they reach FontInfo.
    info.name = EscapeNameString(NameText(Get(made.object.get(), PDF_NAME(BaseFont))));
    info.type = EscapeNameString(NameText(Get(made.object.get(), PDF_NAME(Subtype))));
    // Only embedded fonts are asked for their file extension; built-in CJK and standard fonts
    // report "n/a".
    info.ext = made.embedded ? GetFontFileExtension(document, info.xref) : "n/a";
    info.simple = made.simple ? 1 : 0;
    info.ordering = ordering;
    // Ascender and descender come from the font program, not from the PDF object.
    info.ascender = mu::Call(fz_font_ascender, made.font.get());
    info.descender = mu::Call(fz_font_descender, made.font.get());
    return info;
}

mu::Buffer LoadFontFileBuffer(pdf_document* document, int xref) {
    // Object numbers below 1 name no object and give an empty buffer.
    if (xref < 1)
        return mu::Buffer();
    const mu::Object font = mu::Own(pdf_load_object, document, xref);
    pdf_obj* descriptor = FontDescriptor(font.get());
    if (descriptor == nullptr)
        return mu::Buffer();
    pdf_obj* stream = nullptr;
    // Later keys overwrite earlier ones, so when several are present FontFile3 wins over
    // FontFile2, and FontFile2 over FontFile.
    for (pdf_obj* key : {PDF_NAME(FontFile), PDF_NAME(FontFile2), PDF_NAME(FontFile3)})
        if (pdf_obj* file = Get(descriptor, key); file != nullptr)
            stream = file;
    pdf_obj* file3 = Get(descriptor, PDF_NAME(FontFile3));
    if (file3 != nullptr) {
        pdf_obj* subtype = Get(file3, PDF_NAME(Subtype));
        // A /FontFile3 whose /Subtype is present but not a name is reported on stdout and refused
        // with an empty buffer, whichever stream was picked.
        if (subtype != nullptr && !mu::Call(pdf_is_name, subtype)) {
            std::puts("invalid font descriptor subtype");
            return mu::Buffer();
        }
    }
    if (stream == nullptr)
        return mu::Buffer();
    // pdf_load_stream decodes the stream's filters, so the buffer holds the font program itself.
    return mu::Own(pdf_load_stream, stream);
}

FontInfo PdfDocTools::ExtractFont(int xref) {
    RequireOpenDocument(document);
    pdf_document* doc = document.get();
    const mu::Object object = mu::Own(pdf_load_object, doc, xref);
    pdf_obj* subtype = Get(object.get(), PDF_NAME(Subtype));
    const std::string subtypeName = NameText(subtype);
    // Objects that are not /Type /Font, and descendant fonts whose subtype starts with
    // "CIDFontType", give an empty FontInfo. rfind at position 0 is a prefix test.
    if (!mu::Call(pdf_name_eq, Get(object.get(), PDF_NAME(Type)), PDF_NAME(Font)) ||
        subtypeName.rfind("CIDFontType", 0) == 0)
        return FontInfo();
    pdf_obj* base = Get(object.get(), PDF_NAME(BaseFont));
    // A missing or null /BaseFont falls back to /Name.
    if (base == nullptr || mu::Call(pdf_is_null, base))
        base = Get(object.get(), PDF_NAME(Name));
    FontInfo info;
    info.xref = xref;
    info.name = EscapeNameString(NameText(base));
    info.type = EscapeNameString(subtypeName);
    const std::string ext = GetFontFileExtension(doc, xref);
    info.ext = EscapeNameString(ext);
    // The font program is loaded only when GetFontFileExtension reports one; otherwise content
    // stays empty.
    if (ext != "n/a")
        info.content = LoadFontFileBuffer(doc, xref);
    return info;
}

FontInfo PdfPageTools::FindPageFont(const std::string& name) {
    if (parent == nullptr)
        throw std::invalid_argument("orphaned object: parent is None");
    // A font matches by its base name or by the name the page's resources list it under. The first
    // match wins and is moved out of the temporary list.
    for (FontInfo& font : parent->GetPageResources(Object(), 1))
        if (font.name == name || font.refName == name)
            return std::move(font);
    return FontInfo();
}

FontInfo PdfPageTools::AddFontResource(const std::string& resourceName,
                                       const std::string& standardName,
                                       const std::wstring& fontFile, bool serif, int ordering) {
    pdf_document* document = Document();
    const std::string file = WideToUtf8(fontFile);
    // The font object is created before the page is touched, and an xref of 0 throws before the
    // page changes.
    FontInfo record = AddFontObject(document, standardName, file, mu::Buffer(), serif, ordering);
    if (record.xref == 0)
        throw std::runtime_error("Cannot insert font");
    // The page's own /Font: made from what it inherits, so inherited fonts stay reachable.
    pdf_obj* fonts = WritableSubDict(WritablePageResources(Object()), PDF_NAME(Font));
    const mu::Object ref = mu::Own(pdf_new_indirect, document, record.xref, 0);
    // An existing entry under resourceName is replaced by the new font.
    mu::Call(pdf_dict_puts, fonts, resourceName.c_str(), ref.get());
    return record;
}

int PdfPageTools::InsertFont(const std::string& fontName, const std::wstring& fontFile) {
    pdf_document* document = Document();
    // A leading slash is dropped, so "/F1" and "F1" select the same font.
    const std::string name = !fontName.empty() && fontName[0] == '/' ? fontName.substr(1) : fontName;
    if (!CheckFontName(name))
        throw std::invalid_argument("bad fontname chars " + name);

    const FontInfo found = FindPageFont(name);
    // A font the page already has under this name is reused, and no new object is made.
    if (!found.name.empty() && found.xref > 0) {
        // Text selects the font by `name`: list it under that name on the page itself when it
        // was found in a form or by its base font name.
        pdf_obj* inherited = mu::Call(pdf_dict_get_inheritable, Object(), PDF_NAME(Resources));
        pdf_obj* listed = mu::Call(pdf_dict_gets, Get(inherited, PDF_NAME(Font)), name.c_str());
        // When the name is missing from the inherited /Font, or lists another object, pdf_to_num
        // gives something other than found.xref, and the entry is written into the page's own
        // /Font.
        if (mu::Call(pdf_to_num, listed) != found.xref) {
            pdf_obj* fonts = WritableSubDict(WritablePageResources(Object()), PDF_NAME(Font));
            const mu::Object ref = mu::Own(pdf_new_indirect, document, found.xref, 0);
            mu::Call(pdf_dict_puts, fonts, name.c_str(), ref.get());
        }
        // Widths are registered once per object; a font the parent already knows is left as it is.
        if (parent->FindFontInfo(found.xref).name.empty())
            parent->GetCharWidths(found.xref, 256, FontInfo());
        return found.xref;
    }

    // For a new font, the registry's standard name for `name` (if any) and the CJK key decide
    // which of MakeFont's sources is used.
    const std::string standardName = FontRegistry::Instance().StandardName(name);
    const CjkFontKey cjk = LookUpCjkFontKey(name);
    FontInfo record = AddFontResource(name, standardName, fontFile, cjk.serif, cjk.ordering);
    // AddFontResource throws on xref 0, so this return of 0 happens only when the new font's name
    // came out empty.
    if (record.name.empty())
        return 0;
    const int xref = record.xref;
    if (parent->FindFontInfo(xref).name.empty())
        parent->GetCharWidths(xref, 256, std::move(record));
    return xref;
}

PdfPageTools::ListedFont PdfPageTools::InsertOwnFont(const std::string& fontName,
                                                      const std::wstring& fontFile) {
    pdf_document* document = Document();
    const std::string name = !fontName.empty() && fontName[0] == '/' ? fontName.substr(1) : fontName;
    if (!CheckFontName(name))
        throw std::invalid_argument("bad fontname chars " + name);

    // The cache key is the name without the slash together with the file, so the same name with
    // another file makes a separate object.
    const auto key = std::make_pair(name, fontFile);
    auto made = parent->ownFonts.find(key);
    // Only the first call for a key creates the font; later calls for any page of this parent
    // reuse its xref.
    if (made == parent->ownFonts.end()) {
        const CjkFontKey cjk = LookUpCjkFontKey(name);
        FontInfo record = AddFontObject(document, FontRegistry::Instance().StandardName(name),
                                        WideToUtf8(fontFile), mu::Buffer(), cjk.serif, cjk.ordering);
        if (record.xref == 0)
            throw std::runtime_error("Cannot insert font");
        const int xref = record.xref;
        if (parent->FindFontInfo(xref).name.empty())
            parent->GetCharWidths(xref, 256, std::move(record));
        made = parent->ownFonts.emplace(key, xref).first;
    }
    const int xref = made->second;

    // The name the page's content may already use for a font of its own stays that font's.
    pdf_obj* inherited = mu::Call(pdf_dict_get_inheritable, Object(), PDF_NAME(Resources));
    pdf_obj* listed = Get(inherited, PDF_NAME(Font));
    std::string resourceName = name;
    // Example: for name "F", with /F held by another font and /F1 free, the result is "F1". If /F
    // already refers to this xref, "F" is returned and nothing is written.
    for (int number = 1;; ++number) {
        pdf_obj* entry = mu::Call(pdf_dict_gets, listed, resourceName.c_str());
        if (entry == nullptr)
            break;
        // Only an indirect reference to this very object counts as already listed. A direct font
        // dictionary under the name is treated as taken.
        if (mu::Call(pdf_is_indirect, entry) && mu::Call(pdf_to_num, entry) == xref)
            return {xref, resourceName};
        resourceName = name + std::to_string(number);
    }
    // The free name is written into the page's own /Font, which is copied from inherited resources
    // when the page has none of its own.
    pdf_obj* fonts = WritableSubDict(WritablePageResources(Object()), PDF_NAME(Font));
    const mu::Object ref = mu::Own(pdf_new_indirect, document, xref, 0);
    mu::Call(pdf_dict_puts, fonts, resourceName.c_str(), ref.get());
    return {xref, resourceName};
}
