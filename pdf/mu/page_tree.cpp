/*
 * Walks a document's page tree depth-first from the catalog's /Pages, without recursion, and hands
 * each node to one of two callbacks: branches, with whether they were met before, and pages, in
 * document order. A node whose entries cannot be read is skipped, and everything else still gets
 * visited.
 */
#include "pdf/mu/page_tree.h"

#include <unordered_set>
#include <vector>

namespace mu {

bool IsPageTreeBranch(pdf_obj* kid) {
    // Entries count by being there, as in MuPDF's lookup: a /Kids that is no array, or a
    // reference to nothing, still makes a branch of a node without /Type.
    pdf_obj* type = Call(pdf_dict_get, kid, PDF_NAME(Type));
    if (type != nullptr)
        return Call(pdf_name_eq, type, PDF_NAME(Pages));
    return Call(pdf_dict_get, kid, PDF_NAME(Kids)) != nullptr && Call(pdf_dict_get, kid, PDF_NAME(MediaBox)) == nullptr;
}

void VisitPageTree(pdf_document* document, const std::function<void(pdf_obj* branch, bool again)>& branch,
                  const std::function<void(pdf_obj* page)>& page) {
    std::unordered_set<pdf_obj*> walked;
    struct Pending {
        pdf_obj* node;
        bool root;
    };
    // The start counts as a branch whatever its entries say; if it is missing, nothing is visited.
    std::vector<Pending> pending{{Call(pdf_dict_get, Call(pdf_dict_get, Call(pdf_trailer, document), PDF_NAME(Root)),
                                      PDF_NAME(Pages)),
                                  true}};
    // Swallows read errors except out-of-memory, which must still end the walk.
    const auto readable = [](auto&& read) {
        try {
            read();
        } catch (const Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
        }
    };
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        enum class Kind { Unread, Page, Branch } kind = Kind::Unread;
        bool again = false;
        readable([&] {
            if (!next.root && !IsPageTreeBranch(next.node)) {
                kind = Kind::Page;
            } else if (next.node != nullptr) {
                // Keyed by the resolved object, so two references to one node match; a repeat is
                // reported and not expanded, which ends cycles.
                again = !walked.insert(Call(pdf_resolve_indirect, next.node)).second;
                kind = Kind::Branch;
            }
        });
        if (kind == Kind::Page)
            page(next.node);
        if (kind != Kind::Branch)
            continue;
        branch(next.node, again);
        if (!again)
            readable([&] {
                pdf_obj* kids = Call(pdf_dict_get, next.node, PDF_NAME(Kids));
                // Pushed last to first, so they pop in document order.
                for (int i = Call(pdf_array_len, kids) - 1; i >= 0; --i)
                    pending.push_back({Call(pdf_array_get, kids, i), false});
            });
    }
}

}  // namespace mu
