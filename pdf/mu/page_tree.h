#pragma once
// Which objects of a page tree are pages, decided as MuPDF 1.21 decides when it looks a page up
// (the lookup every page load goes through). Every walk of ours over the tree that must see what
// MuPDF sees takes the decision from here: a kid our walk took for a branch and MuPDF for a page
// was a page whose content no check read.

#include <functional>

#include "pdf/mu/handles.h"

namespace mu {

// Whether MuPDF takes `kid`, listed in a page-tree node's /Kids, for a branch: its /Type is
// /Pages, or it has no /Type, a /Kids and no /MediaBox (entries present, whatever their value).
// Anything else is a page to MuPDF, with any /Type, /Kids or none, even when it is no dictionary.
bool IsPageTreeBranch(pdf_obj* kid);

// Walks the page tree from the catalogue's /Pages, which MuPDF takes for a branch whatever it
// says it is: branch(node, again) for every branch met (again: met before; its kids are not
// walked a second time), page(node) for every listing of a page, in order. The pages MuPDF can
// look up are among them (MuPDF also steps over a branch by its /Count). Reads only the tree;
// a node that cannot be read is left out. No recursion: the walk keeps its own stack.
void VisitPageTree(pdf_document* document, const std::function<void(pdf_obj* branch, bool again)>& branch,
                  const std::function<void(pdf_obj* page)>& page);

}  // namespace mu
