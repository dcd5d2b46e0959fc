#pragma once
// The annotation appearances MuPDF draws when it runs a page (fz_run_page), found by MuPDF's own
// choice: hidden, invisible and no-view annotations, pop-ups, fields without a name or type and
// annotations in a hidden layer are left out exactly as it leaves them out. Throws mu::Error.

#include <vector>

#include "pdf/mu/handles.h"

struct ShownAnnotation {
    mu::Object appearance;              // the appearance stream, copied into the map's document
    fz_matrix transform = fz_identity;  // from the appearance's space to the page as MuPDF shows it
};

// The appearances `page` shows over its content, in the order MuPDF draws them (annotations,
// then form fields), copied through `map`: those MuPDF made for annotations without one are
// reachable only while it draws them, so they are copied there.
std::vector<ShownAnnotation> ShownAnnotations(pdf_page* page, pdf_graft_map* map);
