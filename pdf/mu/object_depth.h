#pragma once
// How deep MuPDF 1.21 will recurse over a document's objects, measured before it starts. Three of
// its walks follow references as far as a file leads them, one stack frame a step, with no bound
// of their own:
//  - loading a page asks whether its resources use blending or overprint, and walks every form
//    and pattern its resources reach, drawn or not (pdf-page.c, pdf_resources_use_blending and
//    pdf_resources_use_overprint): from the page's /Resources and each annotation appearance's,
//    through /Pattern and /XObject entries to their /Resources;
//  - a save that collects garbage marks every object reachable from the trailer (pdf-write.c,
//    markobj), and a save that cleans loads every page;
//  - copying an object into another document copies everything it reaches (pdf-graft.c).
// Each walk here is iterative, follows the same entries in the same order as MuPDF's and counts
// the frames MuPDF's would stack; a file whose count passes the limit is refused as damaged. What a
// walk here reads it loads as MuPDF's would; on any thread that may use the document.

#include <vector>

#include "pdf/mu/handles.h"

namespace mu {

// Frames of the resource walk (two a level of forms, 160 bytes of MuPDF's stack): the deepest
// page of the damaged-file corpus and of real manuals takes 7.
constexpr int kMaxResourceWalkDepth = 2000;
// Frames of the save's marking (one a dictionary or array on the way, 96 bytes): an outline of
// 3,000 entries on one level takes 3,206, the deepest file of the corpus 219.
constexpr int kMaxMarkDepth = 50000;
// Frames of a copy into another document (one a reference and one a dictionary or array): the
// deepest page of the corpus takes 21. MuPDF runs out of error handlers at 256 and fails with
// "exception stack overflow!"; refused before that with a reason.
constexpr int kMaxGraftDepth = 200;

// The frames MuPDF's walk will stack for page `page` (a page dictionary), or for the save, or for
// copying `object`, stopping early once past `limit`. Throw mu::Error for a document MuPDF cannot
// read.
int PageResourceWalkDepth(pdf_obj* page, int limit = kMaxResourceWalkDepth);
int SaveMarkDepth(pdf_document* document, int limit = kMaxMarkDepth);
int GraftDepth(pdf_obj* object, int limit = kMaxGraftDepth);

// Throw mu::Error ("... nested too deeply: damaged document") before MuPDF's walk would pass the
// limit: before loading page `index`, before saving with `options`, before copying `object` into
// another document.
void CheckPageLoadDepth(pdf_document* document, int index);
// The same for the page dictionary `page`.
void CheckPageLoadDepth(pdf_obj* page);
void CheckSaveDepth(pdf_document* document, const pdf_write_options& options);
void CheckGraftDepth(pdf_obj* object);

// CheckGraftDepth for the objects of one source document copied through one graft map, each
// copied after its check. MuPDF's copy stops at an object the map holds, so an object an earlier
// check reached (and its copy then took) is not followed again: pages that share their fonts
// have the fonts walked once. A copy that fails must end the use of the map and of this check.
class GraftDepthCheck {
public:
    void Check(pdf_obj* object);

private:
    pdf_document* source = nullptr;
    std::vector<bool> copied;  // by object number: reached by an earlier check
};

// For tests of what happens when a check misses: while it lives, the checks above pass every
// document. Not for use while other threads work.
class ObjectDepthChecksOffForTest {
public:
    ObjectDepthChecksOffForTest();
    ~ObjectDepthChecksOffForTest();
    ObjectDepthChecksOffForTest(const ObjectDepthChecksOffForTest&) = delete;
    ObjectDepthChecksOffForTest& operator=(const ObjectDepthChecksOffForTest&) = delete;

private:
    bool previous;
};

}  // namespace mu
