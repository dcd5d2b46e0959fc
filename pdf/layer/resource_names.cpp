/*
 * Gathers the resource names a page already uses, so that new resources get free ones.
 * PageResourceEntries asks the document's resource scan for forms, images and fonts, then adds a
 * bare entry for each key of the page's /XObject dictionary. WritablePageXObjects returns the
 * dictionary that new entries go into.
 */
#include "pdf/layer/resource_names.h"

#include "pdf/layer/pdf_content.h"

namespace {

constexpr int kFonts = 1;
constexpr int kImages = 2;
constexpr int kForms = 3;

}  // namespace

std::vector<FontInfo> PageResourceEntries(PdfPageTools& tools) {
    std::vector<FontInfo> entries;
    for (int kind : {kForms, kImages, kFonts}) {
        std::vector<FontInfo> found = tools.parent->GetPageResources(tools.Object(), kind);
        entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    pdf_obj* resources = mu::Call(pdf_dict_get_inheritable, tools.Object(), PDF_NAME(Resources));
    pdf_obj* xobjects = mu::Call(pdf_dict_get, resources, PDF_NAME(XObject));
    const int count = mu::Call(pdf_dict_len, xobjects);
    // These entries carry only refName, so a name the scan passed over still counts as taken.
    for (int i = 0; i < count; ++i) {
        FontInfo key;
        key.refName = mu::Call(pdf_to_name, mu::Call(pdf_dict_get_key, xobjects, i));
        entries.push_back(std::move(key));
    }
    return entries;
}

pdf_obj* WritablePageXObjects(pdf_obj* page) {
    return WritableSubDict(WritablePageResources(page), PDF_NAME(XObject));
}
