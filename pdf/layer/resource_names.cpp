#include "pdf/layer/resource_names.h"

#include <vector>

#include "pdf/layer/pdf_content.h"

namespace {

constexpr int kFonts = 1;
constexpr int kImages = 2;
constexpr int kForms = 3;

}  // namespace

std::unordered_set<std::string> PageResourceNames(PdfPageTools& tools, bool withBaseFonts) {
    std::unordered_set<std::string> taken;
    for (int kind : {kForms, kImages, kFonts}) {
        for (const FontInfo& entry : tools.parent->GetPageResources(tools.number, kind)) {
            taken.insert(entry.refName);
            if (withBaseFonts && !entry.name.empty())
                taken.insert(entry.name);
        }
    }
    pdf_obj* resources = mu::Call(pdf_dict_get_inheritable, tools.Object(), PDF_NAME(Resources));
    pdf_obj* xobjects = mu::Call(pdf_dict_get, resources, PDF_NAME(XObject));
    const int count = mu::Call(pdf_dict_len, xobjects);
    for (int i = 0; i < count; ++i) {
        const char* key = mu::Call(pdf_to_name, mu::Call(pdf_dict_get_key, xobjects, i));
        taken.insert(key);
    }
    return taken;
}

std::string FirstFreeName(const std::string& prefix, const std::unordered_set<std::string>& taken) {
    for (size_t n = 0;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (taken.count(name) == 0)
            return name;
    }
}

pdf_obj* WritablePageXObjects(pdf_obj* page) {
    return WritableSubDict(WritablePageResources(page), PDF_NAME(XObject));
}
