#include "pdf/ops/page_append.h"

#include <array>

#include "pdf/mu/object_depth.h"

namespace {

// Real page trees are a few levels deep; anything deeper is left to MuPDF's own lookup.
constexpr int kMaxTreeDepth = 32;

// Adds the pages under `node` in order; false when the tree is not plain: a cycle, a node of
// unknown kind, or too deep.
bool CollectPages(pdf_obj* node, int depth, std::vector<pdf_obj*>& pages) {
    if (depth > kMaxTreeDepth || !mu::Call(pdf_is_dict, node))
        return false;
    pdf_obj* type = mu::Call(pdf_dict_get, node, PDF_NAME(Type));
    if (mu::Call(pdf_name_eq, type, PDF_NAME(Page))) {
        pages.push_back(node);
        return true;
    }
    pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
    if (!mu::Call(pdf_name_eq, type, PDF_NAME(Pages)) || !mu::Call(pdf_is_array, kids))
        return false;
    if (mu::Call(pdf_mark_obj, node))
        return false;  // already on the path: a cycle
    bool plain = true;
    const int count = mu::Call(pdf_array_len, kids);
    for (int i = 0; i < count && plain; ++i)
        plain = CollectPages(mu::Call(pdf_array_get, kids, i), depth + 1, pages);
    mu::Call(pdf_unmark_obj, node);
    return plain;
}

// The keys MuPDF's graft copies onto a new page, each looked up with inheritance.
const std::array<pdf_obj*, 9> kCopiedKeys = {
    PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
    PDF_NAME(BleedBox), PDF_NAME(TrimBox),   PDF_NAME(ArtBox),   PDF_NAME(Rotate),
    PDF_NAME(UserUnit)};

}  // namespace

IndexedPageTree::IndexedPageTree(const mu::PdfDocument& document) : document(document.get()) {
    pdf_obj* trailer = mu::Call(pdf_trailer, this->document);
    pdf_obj* root = mu::Call(pdf_dict_getp, trailer, "Root/Pages");
    std::vector<pdf_obj*> found;
    bool plain = false;
    try {
        plain = CollectPages(root, 0, found);
    } catch (const mu::Error&) {
        plain = false;  // out of memory mid-walk: MuPDF finds the pages itself
    }
    if (plain && static_cast<int>(found.size()) == mu::Call(pdf_count_pages, this->document))
        pages = std::move(found);
}

pdf_obj* IndexedPageTree::Page(int index) const {
    if (pages.empty())
        return mu::Call(pdf_lookup_page_obj, document, index);
    if (index < 0 || static_cast<size_t>(index) >= pages.size())
        throw mu::Error(FZ_ERROR_GENERIC, "page number out of range");
    return pages[static_cast<size_t>(index)];
}

PageAppender::PageAppender(const mu::PdfDocument& target) : target(target.get()) {
    pdf_obj* trailer = mu::Call(pdf_trailer, this->target);
    pages = mu::Call(pdf_dict_getp, trailer, "Root/Pages");
    kids = mu::Call(pdf_dict_get, pages, PDF_NAME(Kids));
    if (!mu::Call(pdf_is_array, kids) || mu::Call(pdf_array_len, kids) != 0)
        throw mu::Error(FZ_ERROR_GENERIC, "target is not a new empty document");
}

SourceCopy::SourceCopy(const mu::PdfDocument& target) : map(mu::Own(pdf_new_graft_map, target.get())) {}

void PageAppender::Append(SourceCopy& copy, const IndexedPageTree& source, int index) {
    pdf_obj* sourcePage = source.Page(index);
    const mu::Object page = mu::Own(pdf_new_dict, target, 4);
    mu::Call(pdf_dict_put, page.get(), PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : kCopiedKeys) {
        pdf_obj* value = mu::Call(pdf_dict_get_inheritable, sourcePage, key);
        if (value == nullptr)
            continue;
        copy.depth.Check(value);
        mu::Call(pdf_dict_put_drop, page.get(), key, mu::Call(pdf_graft_mapped_object, copy.map.get(), value));
    }
    mu::Call(pdf_dict_put, page.get(), PDF_NAME(Parent), pages);
    const mu::Object reference = mu::Own(pdf_add_object, target, page.get());
    mu::Call(pdf_array_push, kids, reference.get());
    mu::Call(pdf_dict_put_int, pages, PDF_NAME(Count), ++count);
}
