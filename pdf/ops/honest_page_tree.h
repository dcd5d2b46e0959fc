#pragma once
// Page trees that say what they hold. A damaged input's tree may claim two billion pages over a
// dozen, or lead to a page object that does not parse (readers show a blank page there); written
// out as it is, the copy carries the lie or a hole no reader can load. Everything here throws
// mu::Error; calling thread only.

#include <vector>

#include "pdf/mu/handles.h"

struct PageTreeWalk {
    bool honest = false;  // every node counts its pages, every kid is a page or a node
    int pages = 0;        // the pages under the root, when honest
};

// Walks the page tree from the catalogue. Honest means: each node is a /Pages dictionary whose
// /Count is the number of pages below it, each kid an indirect /Page or /Pages dictionary met
// once that names the node listing it as its /Parent, and the tree a few dozen levels deep at
// most. Reads only the tree, never a page's
// content.
PageTreeWalk WalkPageTree(pdf_document* document);

// When the tree is not honest, rebuilds it as one node over the pages readers show (mu::
// CountPages of them, in their order), each page carrying what it inherited; a page readers show
// as blank because its object is unreadable becomes a blank page of the size they show, and a
// page object shown twice gets a copy. True when the tree was rebuilt.
bool MakePageTreeHonest(const mu::PdfDocument& document);

// Regroups, in memory only, every node of an honest tree (WalkPageTree) that holds more than a
// few dozen kids into new nodes of at most that many below it. MuPDF 1.21 finds a page by
// stepping from the root over every kid before it, level by level, so in the one-level trees it
// writes itself, loading every page in turn took time in the square of the page count. The new
// nodes hold nothing a page inherits, so each page loads, or fails to, as it did, and the tree
// stays honest: written, it is a sound tree of nodes of a few dozen kids. An operation that
// writes its document otherwise as it was puts the tree back (NarrowedPageTree).
void NarrowPageTree(pdf_document* document);

// The same for a document that is only read (drawn, copied from) and dropped, when it is a PDF
// whose tree is honest; anything else stays as it is.
void NarrowPageTreeToRead(const mu::Document& document);

// The same for a document that is worked on page by page and then written: the tree is narrowed
// while this lives, when it is honest (any other tree is left as it is), and Restore() puts it
// back as it was before the document is written: the nodes' own kids and each kid's /Parent, the
// new nodes deleted. Nothing may add or remove pages in between.
class NarrowedPageTree {
public:
    struct Changes {
        struct Node {
            mu::Object node;  // a node narrowed
            mu::Object kids;  // its own /Kids
        };
        std::vector<Node> nodes;
        std::vector<int> groups;  // object numbers of the nodes made
    };

    explicit NarrowedPageTree(const mu::PdfDocument& document);
    NarrowedPageTree(const NarrowedPageTree&) = delete;
    NarrowedPageTree& operator=(const NarrowedPageTree&) = delete;
    void Restore();

private:
    pdf_document* document;
    Changes changes;
};
