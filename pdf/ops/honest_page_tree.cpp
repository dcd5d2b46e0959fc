#include "pdf/ops/honest_page_tree.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "pdf/mu/document.h"
#include "pdf/ops/page_append.h"

namespace {

// Real page trees are a few levels deep; a deeper one is rebuilt rather than trusted.
constexpr int kMaxTreeDepth = 32;

// Whether `object` names `node` as its /Parent.
bool ParentIs(pdf_obj* object, pdf_obj* node) {
    pdf_obj* parent = mu::Call(pdf_dict_get, object, PDF_NAME(Parent));
    return mu::Call(pdf_is_indirect, parent) && mu::Call(pdf_to_num, parent) == mu::Call(pdf_to_num, node);
}

struct Walker {
    std::unordered_set<int> seen;  // object numbers of the nodes and pages met

    // Pages below `node` (the node itself when it is a page), listed by `parent` (null for the
    // root), or -1 when that part of the tree is not honest.
    int64_t Pages(pdf_obj* node, pdf_obj* parent, int depth) {
        if (depth > kMaxTreeDepth || !mu::Call(pdf_is_indirect, node) || !mu::Call(pdf_is_dict, node))
            return -1;
        // A kid that names another node as its parent inherits from there, and is found from
        // there by its number: written as it is, the tree would not link up.
        if (parent != nullptr && !ParentIs(node, parent))
            return -1;
        if (!seen.insert(mu::Call(pdf_to_num, node)).second)
            return -1;
        pdf_obj* type = mu::Call(pdf_dict_get, node, PDF_NAME(Type));
        if (mu::Call(pdf_name_eq, type, PDF_NAME(Page)))
            return 1;
        pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
        pdf_obj* count = mu::Call(pdf_dict_get, node, PDF_NAME(Count));
        if (!mu::Call(pdf_name_eq, type, PDF_NAME(Pages)) || !mu::Call(pdf_is_array, kids) ||
            !mu::Call(pdf_is_int, count))
            return -1;
        int64_t below = 0;
        const int length = mu::Call(pdf_array_len, kids);
        for (int i = 0; i < length; ++i) {
            const int64_t pages = Pages(mu::Call(pdf_array_get, kids, i), node, depth + 1);
            if (pages < 0)
                return -1;
            below += pages;
            if (below > INT32_MAX)
                return -1;
        }
        return mu::Call(pdf_to_int64, count) == below ? below : -1;
    }
};

// A page readers show blank (its object is missing, unreadable or no dictionary), as a blank page
// of the size they show.
mu::Object BlankPage(pdf_document* document, int index) {
    const mu::Document shown = mu::Document::Keep(&document->super);
    const fz_rect box = mu::BoundPage(mu::LoadPage(shown, index));
    mu::Object page = mu::Own(pdf_new_dict, document, 2);
    mu::Call(pdf_dict_put, page.get(), PDF_NAME(Type), PDF_NAME(Page));
    const mu::Object mediaBox = mu::Own(pdf_new_rect, document, box);
    mu::Call(pdf_dict_put, page.get(), PDF_NAME(MediaBox), mediaBox.get());
    return page;
}

// Kids a node keeps at most once narrowed: a lookup steps over this many at each level.
constexpr int kNarrowKids = 32;

// Narrows `node` and the nodes below it (see NarrowPageTree); the tree is honest. A kid that names
// the node as its /Parent names its group instead, so that a page's number is found from the page
// up as well as the page from its number; groups hold nothing a page inherits. A kid that names
// another parent keeps it: it inherits, or fails to, as before. Adds what was changed to
// `changes` when given.
void Narrow(pdf_document* document, pdf_obj* node, NarrowedPageTree::Changes* changes) {
    pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
    int length = mu::Call(pdf_array_len, kids);
    for (int i = 0; i < length; ++i) {
        pdf_obj* kid = mu::Call(pdf_array_get, kids, i);
        if (mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, kid, PDF_NAME(Type)), PDF_NAME(Pages)))
            Narrow(document, kid, changes);
    }
    if (length > kNarrowKids && changes != nullptr)
        changes->nodes.push_back({mu::Object::Keep(node), mu::Object::Keep(kids)});
    // Each pass puts the node's kids into groups under it, until it holds few enough.
    while (length > kNarrowKids) {
        const mu::Object groups = mu::Own(pdf_new_array, document, length / kNarrowKids + 1);
        for (int first = 0; first < length; first += kNarrowKids) {
            const mu::Object made = mu::Own(pdf_new_dict, document, 4);
            const mu::Object group = mu::Own(pdf_add_object, document, made.get());
            if (changes != nullptr)
                changes->groups.push_back(mu::Call(pdf_to_num, group.get()));
            const mu::Object grouped = mu::Own(pdf_new_array, document, kNarrowKids);
            int64_t pages = 0;
            for (int i = first; i < length && i < first + kNarrowKids; ++i) {
                pdf_obj* kid = mu::Call(pdf_array_get, kids, i);
                const bool isNode = mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, kid, PDF_NAME(Type)), PDF_NAME(Pages));
                pages += isNode ? mu::Call(pdf_to_int64, mu::Call(pdf_dict_get, kid, PDF_NAME(Count))) : 1;
                mu::Call(pdf_array_push, grouped.get(), kid);
                if (ParentIs(kid, node))
                    mu::Call(pdf_dict_put, kid, PDF_NAME(Parent), group.get());
            }
            mu::Call(pdf_dict_put, group.get(), PDF_NAME(Type), PDF_NAME(Pages));
            mu::Call(pdf_dict_put, group.get(), PDF_NAME(Parent), node);
            mu::Call(pdf_dict_put, group.get(), PDF_NAME(Kids), grouped.get());
            mu::Call(pdf_dict_put_int, group.get(), PDF_NAME(Count), pages);
            mu::Call(pdf_array_push, groups.get(), group.get());
        }
        mu::Call(pdf_dict_put, node, PDF_NAME(Kids), groups.get());
        kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
        length = mu::Call(pdf_array_len, kids);
    }
}

}  // namespace

PageTreeWalk WalkPageTree(pdf_document* document) {
    pdf_obj* root = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, document), "Root/Pages");
    Walker walker;
    // The root is the one node that may be a page of its own only in broken files.
    pdf_obj* type = mu::Call(pdf_dict_get, root, PDF_NAME(Type));
    if (!mu::Call(pdf_name_eq, type, PDF_NAME(Pages)))
        return {};
    const int64_t pages = walker.Pages(root, nullptr, 0);
    if (pages < 0)
        return {};
    return {true, static_cast<int>(pages)};
}

bool MakePageTreeHonest(const mu::PdfDocument& document) {
    pdf_document* doc = document.get();
    if (WalkPageTree(doc).honest)
        return false;
    const int count = mu::CountPages(mu::Document::Keep(&doc->super));
    if (count <= 0)
        return false;  // nothing to show: the operations refuse such a document

    // The pages as readers find them, each made to stand alone: inherited attributes are written
    // onto the page before its parent changes.
    const IndexedPageTree index(document);
    std::unordered_set<int> used;
    std::vector<mu::Object> pages;
    pages.reserve(static_cast<size_t>(count));
    const int objects = mu::Call(pdf_xref_len, doc);
    for (int i = 0; i < count; ++i) {
        pdf_obj* found = index.Page(i);
        // A page written directly in /Kids has no number: like a page listed again, it is written
        // as an object of its own, which the written-file check asks of every kid.
        const int number = mu::Call(pdf_is_indirect, found) ? mu::Call(pdf_to_num, found) : 0;
        const bool fresh = number > 0 && number < objects && used.insert(number).second;
        if (!mu::Call(pdf_is_dict, found)) {
            const mu::Object blank = BlankPage(doc, i);
            if (fresh) {
                // In place of the unreadable object, so what else refers to the page finds it.
                mu::Call(pdf_update_object, doc, number, blank.get());
                pages.push_back(mu::Object::Keep(found));
            } else {
                pages.push_back(mu::Own(pdf_add_object, doc, blank.get()));
            }
            continue;
        }
        mu::Call(pdf_flatten_inheritable_page_items, found);
        if (fresh) {
            pages.push_back(mu::Object::Keep(found));
        } else {
            const mu::Object copy = mu::Own(pdf_copy_dict, found);
            pages.push_back(mu::Own(pdf_add_object, doc, copy.get()));
        }
    }

    pdf_obj* catalog = mu::Call(pdf_dict_get, mu::Call(pdf_trailer, doc), PDF_NAME(Root));
    mu::Object root = mu::Object::Keep(mu::Call(pdf_dict_get, catalog, PDF_NAME(Pages)));
    if (!mu::Call(pdf_is_indirect, root.get()) || !mu::Call(pdf_is_dict, root.get()) ||
        used.count(mu::Call(pdf_to_num, root.get())) != 0) {
        const mu::Object node = mu::Own(pdf_new_dict, doc, 3);
        root = mu::Own(pdf_add_object, doc, node.get());
        mu::Call(pdf_dict_put, catalog, PDF_NAME(Pages), root.get());
    }
    const mu::Object kids = mu::Own(pdf_new_array, doc, count);
    for (const mu::Object& page : pages) {
        mu::Call(pdf_dict_put, page.get(), PDF_NAME(Type), PDF_NAME(Page));
        mu::Call(pdf_dict_put, page.get(), PDF_NAME(Parent), root.get());
        mu::Call(pdf_array_push, kids.get(), page.get());
    }
    mu::Call(pdf_dict_put, root.get(), PDF_NAME(Type), PDF_NAME(Pages));
    mu::Call(pdf_dict_del, root.get(), PDF_NAME(Parent));
    mu::Call(pdf_dict_put, root.get(), PDF_NAME(Kids), kids.get());
    mu::Call(pdf_dict_put_int, root.get(), PDF_NAME(Count), count);
    return true;
}

void NarrowPageTree(pdf_document* document) {
    Narrow(document, mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, document), "Root/Pages"), nullptr);
}

void NarrowPageTreeToRead(const mu::Document& document) {
    pdf_document* pdf = mu::Call(pdf_specifics, document.get());
    if (pdf != nullptr && WalkPageTree(pdf).honest)
        NarrowPageTree(pdf);
}

NarrowedPageTree::NarrowedPageTree(const mu::PdfDocument& document) : document(document.get()) {
    if (WalkPageTree(this->document).honest)
        Narrow(this->document, mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, this->document), "Root/Pages"), &changes);
}

void NarrowedPageTree::Restore() {
    const std::unordered_set<int> groups(changes.groups.begin(), changes.groups.end());
    for (const Changes::Node& changed : changes.nodes) {
        pdf_obj* kids = changed.kids.get();
        mu::Call(pdf_dict_put, changed.node.get(), PDF_NAME(Kids), kids);
        const int length = mu::Call(pdf_array_len, kids);
        for (int i = 0; i < length; ++i) {
            pdf_obj* kid = mu::Call(pdf_array_get, kids, i);
            pdf_obj* parent = mu::Call(pdf_dict_get, kid, PDF_NAME(Parent));
            if (mu::Call(pdf_is_indirect, parent) && groups.count(mu::Call(pdf_to_num, parent)) != 0)
                mu::Call(pdf_dict_put, kid, PDF_NAME(Parent), changed.node.get());
        }
    }
    for (const int group : changes.groups)
        mu::Call(pdf_delete_object, document, group);
    changes = {};
}
