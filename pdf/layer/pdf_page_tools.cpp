/*
 * Implements the page-level operations of PdfPageTools, each working on the page dictionary of a
 * page loaded through LoadPageTools, which sets `parent`, `page` and `number`. Object() checks
 * only that a page is loaded; Document() also checks the parent and that its document is open, and
 * the writing operations call it before touching anything. Geometry comes from MuPDF's page bounds
 * and transform. The content and resource writers add streams and entries to the page's own
 * /Resources through the helpers of pdf_content.h.
 */
#include "pdf/layer/pdf_page_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"

namespace {

// A size cut to a whole, non-negative number of points that fits an int.
float WholeSize(float size) {
    // The negated test also sends NaN and negative sizes to 0.
    if (!(size > 0))
        return 0;
    // Capping at 1e9 before flooring keeps the result within an int.
    return std::floor(std::min(size, 1e9f));
}

// An opacity as a whole percentage of two digits at most.
int OpacityPercent(float opacity) {
    if (!std::isfinite(opacity) || opacity <= 0)
        return 0;
    // For example 0.5 gives 50, while 1.0 gives 100, cut to 99; capping at 1e6 first keeps lround
    // in range.
    return static_cast<int>(std::min(99L, std::lround(std::min(opacity, 1e6f) * 100)));
}

}  // namespace

pdf_obj* PdfPageTools::Object() const {
    if (!page)
        throw std::invalid_argument("page not loaded");
    return page.get()->obj;
}

pdf_document* PdfPageTools::Document() const {
    if (parent == nullptr)
        throw std::invalid_argument("orphaned object: parent is None");
    RequireOpenDocument(parent->document);
    Object();
    return parent->document.get();
}

fz_rect PdfPageTools::GetRect() const {
    Object();
    fz_rect rect = mu::Call(fz_bound_page, &page.get()->super);
    if (fz_is_infinite_rect(rect)) {
        const fz_rect bounds = mu::Call(fz_bound_page, &page.get()->super);
        const float width = WholeSize(bounds.x1 - bounds.x0);
        const float height = WholeSize(bounds.y1 - bounds.y0);
        const int rotation = GetRotation();
        // A quarter turn swaps the sides: 600 x 800 at 90 degrees gives {0, 0, 800, 600}.
        if (rotation == 0 || rotation == 180)
            rect = {0, 0, width, height};
        else
            rect = {0, 0, height, width};
    }
    return rect;
}

int PdfPageTools::GetRotation() const {
    pdf_obj* rotate = mu::Call(pdf_dict_get_inheritable, Object(), PDF_NAME(Rotate));
    // C++ % keeps the sign, so -90 stays -90 here and becomes 270 below.
    int degrees = mu::Call(pdf_to_int, rotate) % 360;
    if (degrees < 0)
        degrees += 360;
    // A rotation such as 45 is not a quarter turn and counts as 0.
    return degrees % 90 == 0 ? degrees : 0;
}

fz_matrix PdfPageTools::GetTransformationMatrix() const {
    Object();
    fz_rect mediaBox;
    fz_matrix ctm;
    mu::Call(pdf_page_transform, page.get(), &mediaBox, &ctm);
    return ctm;
}

void PdfPageTools::WrapContents() {
    pdf_document* document = Document();
    pdf_obj* contents = mu::Call(pdf_dict_get, Object(), PDF_NAME(Contents));
    if (contents == nullptr)
        return;
    // Throws mu::Error when the content exceeds the page content budget.
    const QBalance balance = CountQBalance(document, contents);
    // Content that restores all it sets (a page wrapped before, then only enclosed additions)
    // is left alone: wrapping it again would nest one level deeper for every addition.
    if (balance.Closed())
        return;
    // One q/Q pair more than the balance needs: whatever state the old content leaves set
    // (a matrix, a clip, a colour) ends with it. Each operator on its own line: "QQ" would be
    // one unknown operator to a reader.
    std::string before;
    // The loop runs prepend + 1 times: with prepend 2 the page gets three q, two to match stray Q
    // operators and one for the wrapper.
    for (int i = 0; i <= balance.prepend; ++i)
        before += "q\n";
    // The leading newline keeps the first Q apart from the last token of the old content.
    std::string after = "\n";
    for (int i = 0; i <= balance.append; ++i)
        after += "Q\n";
    // `before` goes first in /Contents and `after` last, so they enclose every existing stream.
    AddContentString(page.get(), before, false);
    AddContentString(page.get(), after, true);
}

std::string PdfPageTools::AddOpacityState(float strokeOpacity, float fillOpacity) {
    if (strokeOpacity >= 1 && fillOpacity >= 1)
        return "";
    Document();
    char name[16];
    // For example 0.5 and 0.25 give "fitzca5025"; two digits each keep the name within the 16-byte
    // buffer.
    std::snprintf(name, sizeof(name), "fitzca%02d%02d", OpacityPercent(strokeOpacity),
                  OpacityPercent(fillOpacity));
    pdf_obj* states = WritableSubDict(WritablePageResources(Object()), PDF_NAME(ExtGState));
    // An entry of that name already present is reused as it stands.
    if (mu::Call(pdf_dict_gets, states, static_cast<const char*>(name)) != nullptr)
        return name;
    const mu::Object state = mu::Own(pdf_new_dict, parent->document.get(), 3);
    mu::Call(pdf_dict_put_real, state.get(), PDF_NAME(CA), static_cast<double>(strokeOpacity));
    mu::Call(pdf_dict_put_real, state.get(), PDF_NAME(ca), static_cast<double>(fillOpacity));
    mu::Call(pdf_dict_puts, states, static_cast<const char*>(name), state.get());
    return name;
}

std::string PdfPageTools::GetOptionalContentName(int oc) {
    if (oc == 0)
        return "";
    pdf_document* document = Document();
    std::string text;
    // -1 checks the trailer; an `oc` outside 1 .. xref length - 1 leaves `text` empty and so is
    // rejected below.
    if (oc == -1) {
        text = PdfBufferToString(PrintPdfObject(mu::Call(pdf_trailer, document)));
    } else if (oc >= 1 && oc < mu::Call(pdf_xref_len, document)) {
        const mu::Object object = mu::Own(pdf_load_object, document, oc);
        text = PdfBufferToString(PrintPdfObject(mu::Call(pdf_resolve_indirect, object.get())));
    }
    if (text.find("/Type/OCG") == std::string::npos && text.find("/Type/OCMD") == std::string::npos)
        throw std::invalid_argument("bad optional content: 'oc'");

    const std::map<std::string, int> properties = GetResourceProperties(Object());
    // Inverted to find whether `oc` is already listed; of several names for one number, the last
    // in name order wins.
    std::map<int, std::string> names;
    for (const auto& [name, num] : properties)
        names[num] = name;
    if (const auto found = names.find(oc); found != names.end())
        return found->second;
    // The first unused "MC<n>": with MC0 and MC1 taken, MC2 is added.
    for (int i = 0;; ++i) {
        const std::string name = "MC" + std::to_string(i);
        if (properties.count(name) == 0) {
            SetResourceProperty(Object(), name, oc);
            return name;
        }
    }
}

PdfPageTools LoadPageTools(PdfDocTools& parent, int pno) {
    RequireOpenDocument(parent.document);
    const int count = mu::Call(pdf_count_pages, parent.document.get());
    // Negative numbers are rejected here rather than counted from the end.
    if (pno < 0 || pno >= count)
        throw std::invalid_argument("bad page number(s)");
    PdfPageTools tools;
    tools.parent = &parent;
    // The depth check runs before the load and the size refusal after it, so an oversized page
    // throws before the tools are returned.
    mu::CheckPageLoadDepth(parent.document.get(), pno);
    tools.page = mu::Own(pdf_load_page, parent.document.get(), pno);
    mu::RefuseOversizedPage(&tools.page.get()->super);
    tools.number = pno;
    return tools;
}
