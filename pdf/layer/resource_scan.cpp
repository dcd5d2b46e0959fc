/*
 * Lists the fonts, images or form XObjects of a page's resources as FontInfo entries and finds
 * free resource names among them. GetPageResources passes the page's inherited /Resources to
 * ScanResources. Its recursive ScanResourcesAt appends one kind per dictionary through
 * CollectFonts, CollectImages or CollectForms, then descends into every XObject that has
 * /Resources of its own. Loops are caught in two ways: pdf_mark_obj marks each dictionary on the
 * current path until MarkGuard clears it, and the tracer set holds the object numbers of the forms
 * entered during one page scan. Errors after the mark are caught per level, so a damaged branch
 * keeps the entries already appended.
 */
#include "pdf/layer/resource_scan.h"

#include <iostream>
#include <stdexcept>

#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/mu/content_nesting.h"

namespace {

const char kCircular[] = "Circular dependencies! Consider page cleaning.";
const char kTooDeep[] = "Resources nested too deeply; the deeper ones are not scanned.";

void Warn(const std::string& message) {
    // Passing the message through "%s" keeps a percent sign in a name from being read as a format
    // directive.
    mu::Call(fz_warn, static_cast<const char*>("%s"), message.c_str());
}

std::string NameText(pdf_obj* object) { return mu::Call(pdf_to_name, object); }

pdf_obj* Get(pdf_obj* dict, pdf_obj* key) { return mu::Call(pdf_dict_get, dict, key); }

// dict[key], or dict[alternative] when key is missing.
pdf_obj* GetEither(pdf_obj* dict, pdf_obj* key, pdf_obj* alternative) {
    pdf_obj* value = Get(dict, key);
    return value != nullptr ? value : Get(dict, alternative);
}

// The first element of an array, or the value itself.
pdf_obj* FirstOf(pdf_obj* value) {
    if (mu::Call(pdf_is_array, value))
        return mu::Call(pdf_array_get, value, 0);
    return value;
}

// Leaves the mark of a dictionary on every way out of its scan.
class MarkGuard {
public:
    explicit MarkGuard(pdf_obj* object) : object(object) {}
    ~MarkGuard() { pdf_unmark_obj(mu::Ctx(), object); }  // never raises
    MarkGuard(const MarkGuard&) = delete;
    MarkGuard& operator=(const MarkGuard&) = delete;

private:
    pdf_obj* object;
};

FontInfo FontEntry(pdf_document* document, pdf_obj* key, pdf_obj* font) {
    FontInfo info;
    info.xref = mu::Call(pdf_to_num, font);
    pdf_obj* base = Get(font, PDF_NAME(BaseFont));
    // A /BaseFont that is missing or null falls back to /Name.
    if (base == nullptr || mu::Call(pdf_is_null, base))
        base = Get(font, PDF_NAME(Name));
    info.name = EscapeNameString(NameText(base));
    info.type = NameText(Get(font, PDF_NAME(Subtype)));
    // A direct font object has number 0, so no file extension is looked up for it.
    info.ext = info.xref > 0 ? GetFontFileExtension(document, info.xref) : "n/a";
    info.refName = NameText(key);
    pdf_obj* encoding = Get(font, PDF_NAME(Encoding));
    // An encoding dictionary is named by its /BaseEncoding; a plain name is used as it is.
    if (mu::Call(pdf_is_dict, encoding))
        encoding = Get(encoding, PDF_NAME(BaseEncoding));
    info.encoding = NameText(encoding);
    return info;
}

FontInfo ImageEntry(pdf_document* document, pdf_obj* key, pdf_obj* image) {
    // A failed load raises mu::Error, which ends the scan of this resource dictionary with the
    // entries found so far.
    const mu::Image loaded = mu::Own(pdf_load_image, document, image);
    fz_compressed_buffer* compressed = mu::Call(fz_compressed_image_buffer, loaded.get());
    FontInfo info;
    info.xref = mu::Call(pdf_to_num, image);
    info.smask = mu::Call(pdf_to_num, GetEither(image, PDF_NAME(SMask), PDF_NAME(Mask)));
    // Each key falls back to its abbreviated form (/W, /H, /BPC, /CS, /F), so dictionaries spelled
    // that way still give values.
    info.width = mu::Call(pdf_to_int, GetEither(image, PDF_NAME(Width), PDF_NAME(W)));
    info.height = mu::Call(pdf_to_int, GetEither(image, PDF_NAME(Height), PDF_NAME(H)));
    info.bpc = mu::Call(pdf_to_int, GetEither(image, PDF_NAME(BitsPerComponent), PDF_NAME(BPC)));
    pdf_obj* colorSpace = GetEither(image, PDF_NAME(ColorSpace), PDF_NAME(CS));
    pdf_obj* family = FirstOf(colorSpace);
    info.colorSpace = EscapeNameString(NameText(family));
    // In [/Separation name alternate tint] and [/DeviceN names alternate tint], element 2 is the
    // alternate space; FirstOf reduces an array such as [/ICCBased stream] to its family name.
    if (mu::Call(pdf_is_array, colorSpace) &&
        (mu::Call(pdf_name_eq, family, PDF_NAME(DeviceN)) ||
         mu::Call(pdf_name_eq, family, PDF_NAME(Separation))))
        info.altColorSpace =
            EscapeNameString(NameText(FirstOf(mu::Call(pdf_array_get, colorSpace, 2))));
    info.refName = EscapeNameString(NameText(key));
    info.filter = EscapeNameString(NameText(FirstOf(GetEither(image, PDF_NAME(Filter), PDF_NAME(F)))));
    // An image that MuPDF does not keep compressed has no buffer and is reported as "n/a".
    info.ext = ImageTypeName(compressed != nullptr ? compressed->params.type : FZ_IMAGE_UNKNOWN);
    return info;
}

}  // namespace

void CollectFonts(pdf_document* document, pdf_obj* fonts, std::vector<FontInfo>& list) {
    const int count = mu::Call(pdf_dict_len, fonts);
    for (int i = 0; i < count; ++i) {
        pdf_obj* key = mu::Call(pdf_dict_get_key, fonts, i);
        pdf_obj* font = mu::Call(pdf_dict_get_val, fonts, i);
        // A value that is no dictionary is reported with its key and object number and passed
        // over; the other entries are still listed.
        if (!mu::Call(pdf_is_dict, font)) {
            Warn(NameText(key) + " is no font dict (" + std::to_string(mu::Call(pdf_to_num, font)) +
                 " 0 R) ");
            continue;
        }
        list.push_back(FontEntry(document, key, font));
    }
}

namespace {

// Calls each(key, value) for the entries of an /XObject dictionary of the given /Subtype; a
// value that is no dictionary is reported and passed over.
template <typename Each>
void ForEachXObject(pdf_obj* xobjects, pdf_obj* subtype, Each&& each) {
    const int count = mu::Call(pdf_dict_len, xobjects);
    for (int i = 0; i < count; ++i) {
        pdf_obj* key = mu::Call(pdf_dict_get_key, xobjects, i);
        pdf_obj* value = mu::Call(pdf_dict_get_val, xobjects, i);
        if (!mu::Call(pdf_is_dict, value)) {
            std::cerr << "' is no image dict ( 0 R)\n";
            continue;
        }
        if (mu::Call(pdf_name_eq, Get(value, PDF_NAME(Subtype)), subtype))
            each(key, value);
    }
}

}  // namespace

void CollectImages(pdf_document* document, pdf_obj* xobjects, std::vector<FontInfo>& list) {
    ForEachXObject(xobjects, PDF_NAME(Image), [&](pdf_obj* key, pdf_obj* image) {
        list.push_back(ImageEntry(document, key, image));
    });
}

void CollectForms(pdf_obj* xobjects, std::vector<FontInfo>& list, int streamXref) {
    ForEachXObject(xobjects, PDF_NAME(Form), [&](pdf_obj* key, pdf_obj* form) {
        pdf_obj* box = Get(form, PDF_NAME(BBox));
        // A form without /BBox counts as unbounded, and a missing /Matrix reads as the identity,
        // so bbox is the form's box in the space of the content that draws it.
        const fz_rect bbox = box != nullptr ? mu::Call(pdf_to_rect, box) : fz_infinite_rect;
        const fz_matrix matrix = mu::Call(pdf_to_matrix, Get(form, PDF_NAME(Matrix)));
        FontInfo info;
        info.xref = mu::Call(pdf_to_num, form);
        info.refName = EscapeNameString(NameText(key));
        info.bbox = fz_transform_rect(bbox, matrix);
        // streamXref records which form's resources listed this form (0 for the page's own).
        info.streamXref = streamXref;
        list.push_back(std::move(info));
    });
}

namespace {

void ScanResourcesAt(pdf_document* document, pdf_obj* resources, std::vector<FontInfo>& list, int kind,
                     int streamXref, std::unordered_set<int>& tracer, int depth);

}  // namespace

void ScanResources(pdf_document* document, pdf_obj* resources, std::vector<FontInfo>& list,
                   int kind, int streamXref, std::unordered_set<int>& tracer) {
    ScanResourcesAt(document, resources, list, kind, streamXref, tracer, 0);
}

namespace {

void ScanResourcesAt(pdf_document* document, pdf_obj* resources, std::vector<FontInfo>& list, int kind,
                     int streamXref, std::unordered_set<int>& tracer, int depth) {
    // Documents nested deeper are refused when they are opened; a document built in memory is
    // still never followed past that depth.
    if (depth > mu::kMaxContentNesting) {
        // Depths 0 through kMaxContentNesting are scanned; a deeper dictionary adds nothing.
        Warn(kTooDeep);
        return;
    }
    try {
        // pdf_mark_obj reports a dictionary that is already marked, meaning it is already on the
        // current path and so reaches itself through its XObjects.
        if (mu::Call(pdf_mark_obj, resources)) {
            Warn(kCircular);
            return;
        }
    } catch (const std::exception& error) {
        std::cerr << "Error during resource scanning: " << error.what() << "\n";
        return;
    }
    // The guard is made only after a successful mark, so a dictionary marked by an outer level
    // keeps that mark.
    const MarkGuard guard(resources);
    try {
        pdf_obj* xobjects = Get(resources, PDF_NAME(XObject));
        // Any other kind returns here, before the descent, and adds nothing.
        if (kind == 1)
            CollectFonts(document, Get(resources, PDF_NAME(Font)), list);
        else if (kind == 2)
            CollectImages(document, xobjects, list);
        else if (kind == 3)
            CollectForms(xobjects, list, streamXref);
        else
            return;
        const int count = mu::Call(pdf_dict_len, xobjects);
        for (int i = 0; i < count; ++i) {
            pdf_obj* value = mu::Call(pdf_dict_get_val, xobjects, i);
            // A value that is no stream gets number 0, both as its key in tracer and as the
            // streamXref of the entries its resources list.
            const int number = mu::Call(pdf_is_stream, value) ? mu::Call(pdf_to_num, value) : 0;
            pdf_obj* sub = Get(value, PDF_NAME(Resources));
            if (sub == nullptr)
                continue;
            // tracer is never emptied during a page scan, so each form's resources are entered at
            // most once. A second reach warns and ends the loop over this dictionary's remaining
            // entries.
            if (!tracer.insert(number).second) {
                Warn(kCircular);
                break;
            }
            ScanResourcesAt(document, sub, list, kind, number, tracer, depth + 1);
        }
    } catch (const std::exception& error) {
        // An error keeps what was appended before it, and the guard still unmarks the dictionary.
        std::cerr << "Error during resource scanning: " << error.what() << "\n";
    }
}

}  // namespace

pdf_obj* FontDescriptor(pdf_obj* font) {
    pdf_obj* descendants = Get(font, PDF_NAME(DescendantFonts));
    // A Type0 font keeps its descriptor on the first entry of /DescendantFonts.
    if (descendants != nullptr)
        return Get(mu::Call(pdf_array_get, descendants, 0), PDF_NAME(FontDescriptor));
    return Get(font, PDF_NAME(FontDescriptor));
}

std::string GetFontFileExtension(pdf_document* document, int xref) {
    if (xref < 1)
        return "n/a";
    const mu::Object font = mu::Own(pdf_load_object, document, xref);
    pdf_obj* descriptor = FontDescriptor(font.get());
    if (descriptor == nullptr)
        return "n/a";
    // The checks run in the order FontFile, FontFile2, FontFile3, so a descriptor with several
    // files reports the first one found.
    if (Get(descriptor, PDF_NAME(FontFile)) != nullptr)
        return "pfa";
    if (Get(descriptor, PDF_NAME(FontFile2)) != nullptr)
        return "ttf";
    pdf_obj* file3 = Get(descriptor, PDF_NAME(FontFile3));
    if (file3 == nullptr)
        return "n/a";
    pdf_obj* subtype = Get(file3, PDF_NAME(Subtype));
    // A missing /Subtype passes this test but matches none of the names below, giving "n/a".
    if (subtype != nullptr && !mu::Call(pdf_is_name, subtype))
        return "n/a";
    if (mu::Call(pdf_name_eq, subtype, PDF_NAME(Type1C)))
        return "cff";
    if (mu::Call(pdf_name_eq, subtype, PDF_NAME(CIDFontType0C)))
        return "cid";
    if (mu::Call(pdf_name_eq, subtype, PDF_NAME(OpenType)))
        return "otf";
    return "n/a";
}

std::string FirstFreeResourceName(const std::string& prefix, const std::vector<FontInfo>& inUse,
                                  bool alsoBaseNames) {
    std::unordered_set<std::string> taken;
    for (const FontInfo& entry : inUse) {
        taken.insert(entry.refName);
        if (alsoBaseNames)
            taken.insert(entry.name);
    }
    // The loop ends because taken is finite: with fzFrm0 and fzFrm1 taken, the result is fzFrm2.
    for (int n = 0;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (taken.count(name) == 0)
            return name;
    }
}

std::string ImageTypeName(int type) {
    switch (type) {
        case FZ_IMAGE_RAW: return "raw";
        case FZ_IMAGE_FAX: return "fax";
        case FZ_IMAGE_FLATE: return "flate";
        case FZ_IMAGE_LZW: return "lzw";
        case FZ_IMAGE_RLD: return "rld";
        case FZ_IMAGE_BMP: return "bmp";
        case FZ_IMAGE_GIF: return "gif";
        case FZ_IMAGE_JBIG2: return "jb2";
        case FZ_IMAGE_JPEG: return "jpeg";
        case FZ_IMAGE_JPX: return "jpx";
        case FZ_IMAGE_JXR: return "jxr";
        case FZ_IMAGE_PNG: return "png";
        case FZ_IMAGE_PNM: return "pnm";
        case FZ_IMAGE_TIFF: return "tiff";
        default: return "n/a";
    }
}

std::vector<FontInfo> PdfDocTools::GetPageResources(int pno, int what) {
    RequireOpenDocument(document);
    pdf_document* doc = document.get();
    const int count = mu::Call(pdf_count_pages, doc);
    // Negative page numbers count from the end: with 10 pages, -1 gives 9, and -12 gives -2 and
    // then 8.
    if (pno < 0 && count > 0) {
        pno %= count;
        if (pno < 0)
            pno += count;
    }
    // A document without pages, and a number at or past the end, are refused before any page is
    // looked up.
    if (count == 0 || pno >= count)
        throw std::invalid_argument("bad page number(s)");
    return GetPageResources(mu::Call(pdf_lookup_page_obj, doc, pno), what);
}

std::vector<FontInfo> PdfDocTools::GetPageResources(pdf_obj* page, int what) {
    RequireOpenDocument(document);
    pdf_document* doc = document.get();
    std::vector<FontInfo> list;
    // Each call starts a fresh tracer, so the same form can be listed again on another page.
    std::unordered_set<int> tracer;
    pdf_obj* resources = mu::Call(pdf_dict_get_inheritable, page, PDF_NAME(Resources));
    // A page without any /Resources, its own or inherited, gives an empty list.
    if (resources != nullptr)
        ScanResources(doc, resources, list, what, 0, tracer);
    return list;
}
