/*
 * Draws a page of another document onto this page as a form XObject. ShowPdfPage loads the source
 * page and lets MuPDF update its annotation appearances. It then works out the visible part of the
 * shown page and the matrix that places it upright in the target rectangle, and picks a free fzFrm
 * name and the graft map kept for that source. ShowPdfPageCore builds an inner form from the page
 * content plus the appearances of printing annotations. It wraps these in an outer form that holds
 * the placement and clip box, registers it under the name and appends a stream that draws it. The
 * result is the inner page form's object number, or 0 when nothing was drawn.
 */
#include "pdf/layer/show_pdf_page.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/logger.h"
#include "pdf/layer/insert_image.h"
#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/layer/resource_names.h"
#include "pdf/layer/resource_scan.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"

namespace {

// An annotation appearance that prints, and the matrix that fits it to the annotation's /Rect.
struct PrintedAnnotation {
    pdf_obj* appearance = nullptr;  // borrowed from the source document
    fz_matrix transform = fz_identity;
};

void AddIfPrinted(pdf_annot* annot, std::vector<PrintedAnnotation>& printed) {
    const int flags = mu::Call(pdf_annot_flags, annot);
    // Only annotations with the Print flag set and the Hidden flag clear are drawn.
    if ((flags & PDF_ANNOT_IS_PRINT) == 0 || (flags & PDF_ANNOT_IS_HIDDEN) != 0)
        return;
    pdf_obj* appearance = mu::Call(pdf_annot_ap, annot);
    // An annotation without an appearance stream adds nothing.
    if (!mu::Call(pdf_is_stream, appearance))
        return;
    printed.push_back({appearance, mu::Call(pdf_annot_transform, annot)});
}

// What prints of the page's annotations (a seal, a filled form field, a stamp), in drawing order:
// markup annotations, then form fields.
std::vector<PrintedAnnotation> PrintedAnnotations(pdf_page* page) {
    std::vector<PrintedAnnotation> printed;
    for (pdf_annot* annot = mu::Call(pdf_first_annot, page); annot != nullptr; annot = mu::Call(pdf_next_annot, annot))
        AddIfPrinted(annot, printed);
    for (pdf_annot* widget = mu::Call(pdf_first_widget, page); widget != nullptr;
         widget = mu::Call(pdf_next_widget, widget))
        AddIfPrinted(widget, printed);
    return printed;
}

// Lets MuPDF make the appearances a viewer would show (fields without one); the source is only
// read, never saved. Damage here costs the annotations, not the page.
void UpdateAppearances(pdf_page* page) {
    try {
        mu::Call(pdf_update_page, page);
    } catch (const mu::Error& error) {
        spdlog::warn("annotation appearances not updated: {}", EscapeForLog(error.what()));
    }
}

// The content with q/Q balanced: a stray Q of the source page would restore a state of the
// sheet that draws it, and a q left open would stay open there.
mu::Buffer BalancedContent(mu::Buffer content) {
    const QBalance balance = CountQBalance(content);
    // Content that is already balanced is returned unchanged, without a copy.
    if (balance.prepend == 0 && balance.append == 0)
        return content;
    unsigned char* data = nullptr;
    const size_t length = mu::Call(fz_buffer_storage, content.get(), &data);
    // Example: prepend 1 and append 2 give "q\n", the content, "\nQ\nQ" and a final newline; each
    // q or Q costs two bytes, which sets the capacity.
    mu::Buffer balanced = mu::Own(fz_new_buffer, length + 2 * static_cast<size_t>(balance.prepend + balance.append) + 2);
    for (int i = 0; i < balance.prepend; ++i)
        mu::Call(fz_append_string, balanced.get(), "q\n");
    mu::Call(fz_append_buffer, balanced.get(), content.get());
    for (int i = 0; i < balance.append; ++i)
        mu::Call(fz_append_string, balanced.get(), "\nQ");
    mu::Call(fz_append_byte, balanced.get(), '\n');
    return balanced;
}

void RequireInvertible(const fz_matrix& m) {
    // A zero determinant means the matrix cannot be inverted, and the placement below needs its
    // inverse.
    if (m.a * m.d - m.b * m.c == 0)
        throw std::invalid_argument("Matrix is singular, cannot invert.");
}

void AppendText(const mu::Buffer& buffer, const std::string& text) {
    mu::Call(fz_append_data, buffer.get(), static_cast<const void*>(text.data()), text.size());
}

}  // namespace

mu::Buffer GetPageContentsBuffer(pdf_obj* page) {
    pdf_obj* contents = mu::Call(pdf_dict_get, page, PDF_NAME(Contents));
    // The same budget variable is passed for every stream of the array.
    size_t budget = mu::kPageContentBudget;
    if (mu::Call(pdf_is_array, contents)) {
        mu::Buffer buffer = mu::Own(fz_new_buffer, size_t{1024});
        const int count = mu::Call(pdf_array_len, contents);
        for (int i = 0; i < count; ++i) {
            // A blank between streams keeps the last token of one stream from joining the first
            // token of the next.
            if (i > 0)
                mu::Call(fz_append_byte, buffer.get(), ' ');
            pdf_obj* element = mu::Call(pdf_array_get, contents, i);
            // Array elements that are no stream are skipped, but their blank separator stays.
            if (mu::Call(pdf_is_stream, element)) {
                const mu::Buffer data = mu::LoadContentWithin(element, budget);
                mu::Call(fz_append_buffer, buffer.get(), data.get());
            }
        }
        return buffer;
    }
    if (mu::Call(pdf_is_stream, contents))
        return mu::LoadContentWithin(contents, budget);
    // A page without /Contents, or with some other value there, gives an empty buffer.
    return mu::Own(fz_new_buffer, size_t{0});
}

fz_matrix ComputeShowPageMatrix(const fz_rect& source, const fz_rect& target) {
    const fz_point sc = {(source.x0 + source.x1) * 0.5f, (source.y0 + source.y1) * 0.5f};
    const fz_point tc = {(target.x0 + target.x1) * 0.5f, (target.y0 + target.y1) * 0.5f};
    fz_matrix m = fz_translate(-sc.x, -sc.y);
    const fz_rect centred = fz_transform_rect(source, m);
    // The smaller ratio keeps the aspect ratio and fits the whole source inside the target.
    // Example: source 0 0 200 100 into target 0 0 100 100 gives f = min(0.5, 1) = 0.5, so the page
    // lands as 100 by 50 centred at (50, 50), from y 25 to 75.
    const float f = std::min((target.x1 - target.x0) / (centred.x1 - centred.x0),
                             (target.y1 - target.y0) / (centred.y1 - centred.y0));
    m = fz_concat(m, fz_scale(f, f));
    return fz_concat(m, fz_translate(tc.x, tc.y));
}

mu::Object MakePageXObject(pdf_document* target, pdf_page* sourcePage, pdf_graft_map* map) {
    pdf_obj* page = sourcePage->obj;
    // Counted before anything is copied or gathered: a page past its budget fails holding nothing.
    mu::CheckPageContent(page);
    // The media box becomes the inner form's box, so content outside it is clipped.
    const fz_rect mediaBox = mu::Call(pdf_to_rect, mu::Call(pdf_dict_get_inheritable, page, PDF_NAME(MediaBox)));
    pdf_obj* sourceResources = mu::Call(pdf_dict_get_inheritable, page, PDF_NAME(Resources));
    mu::Object resources;
    // Grafting through the map copies an object shared by several pages of the same source into
    // the target only once.
    if (sourceResources != nullptr) {
        mu::CheckGraftDepth(sourceResources);
        resources = map != nullptr ? mu::Own(pdf_graft_mapped_object, map, sourceResources)
                                   : mu::Own(pdf_graft_object, target, sourceResources);
    }
    const mu::Buffer content = BalancedContent(GetPageContentsBuffer(page));
    mu::Object xobject = mu::Own(pdf_new_xobject, target, mediaBox, fz_identity, static_cast<pdf_obj*>(nullptr),
                                 content.get());
    DeflateStream(target, xobject.get(), content);
    if (resources)
        mu::Call(pdf_dict_put, xobject.get(), PDF_NAME(Resources), resources.get());
    return xobject;
}

int PdfPageTools::ShowPdfPage(const fz_rect& rect, PdfDocTools& source, int pno, const fz_rect& clip) {
    // An empty target rectangle returns 0 before the source document is even checked.
    if (fz_is_empty_rect(rect))
        return 0;
    RequireOpenDocument(source.document);
    const int count = mu::Call(pdf_count_pages, source.document.get());
    // Negative numbers count from the end: with 5 pages, -1 becomes 4.
    while (pno < 0 && count > 0)
        pno += count;
    mu::CheckPageLoadDepth(source.document.get(), pno);
    mu::PdfPage sourcePage = mu::Own(pdf_load_page, source.document.get(), pno);
    mu::RefuseOversizedPage(&sourcePage.get()->super);
    // Appearances are updated before the test below, so a field that only now gets an appearance
    // still counts as printed.
    UpdateAppearances(sourcePage.get());
    const bool hasContents = mu::Call(pdf_dict_get, sourcePage.get()->obj, PDF_NAME(Contents)) != nullptr;
    if (!hasContents && PrintedAnnotations(sourcePage.get()).empty())
        return 0;

    Document();
    const fz_matrix toPage = GetTransformationMatrix();
    RequireInvertible(toPage);

    // The source page as shown (its /Rotate and crop box applied), limited by the clip.
    PdfPageTools shown;
    shown.parent = &source;
    shown.page = sourcePage.Share();
    shown.number = pno;
    fz_rect visible = shown.GetRect();
    // The clip is in the coordinates of the source page as shown; an empty clip means no clip.
    if (!fz_is_empty_rect(clip))
        visible = fz_intersect_rect(visible, clip);
    if (fz_is_empty_rect(visible))
        return 0;
    const fz_matrix sourceToPage = shown.GetTransformationMatrix();
    RequireInvertible(sourceToPage);
    // sourceRect is the visible part mapped back into unrotated source space; it becomes the box
    // of the outer form.
    const fz_rect sourceRect = fz_transform_rect(visible, fz_invert_matrix(sourceToPage));
    // Source space -> source page as shown -> the target rectangle -> target space: the page
    // arrives upright whatever the turns of either page. On unturned pages this is the plain
    // scale and shift of the rectangles in PDF space.
    const fz_matrix placement =
        fz_concat(fz_concat(sourceToPage, ComputeShowPageMatrix(visible, rect)), fz_invert_matrix(toPage));

    // Both the resource names and the font base names of the target page count as taken.
    const std::string name = FirstFreeResourceName("fzFrm", PageResourceEntries(*this), true);
    // A source with the target's own graft id is not drawn and gives 0.
    if (parent->graftId == source.graftId)
        return 0;
    auto map = parent->graftMaps.find(source.graftId);
    // One graft map per source document is kept by the target's tools and reused across calls, so
    // objects already copied from that source are shared.
    if (map == parent->graftMaps.end())
        map = parent->graftMaps.emplace(source.graftId, mu::Own(pdf_new_graft_map, Document())).first;
    WrapContents();
    return ShowPdfPageCore(sourcePage.get(), placement, sourceRect, map->second.get(), name);
}

int PdfPageTools::ShowPdfPageCore(pdf_page* sourcePage, const fz_matrix& placement, const fz_rect& sourceRect,
                                  pdf_graft_map* map, const std::string& name) {
    pdf_document* out = Document();
    pdf_obj* target = Object();
    // An empty sourceRect leaves the outer form unbounded.
    const fz_rect bbox = fz_is_empty_rect(sourceRect) ? fz_infinite_rect : sourceRect;

    const mu::Object pageXObject = MakePageXObject(out, sourcePage, map);
    const int xref = mu::Call(pdf_to_num, pageXObject.get());

    const mu::Object forms = mu::Own(pdf_new_dict, out, 5);
    // Inside the outer form the page is drawn first as /fullpage, and the annotations after it.
    mu::Call(pdf_dict_puts, forms.get(), "fullpage", pageXObject.get());
    const mu::Buffer content = mu::Own(fz_new_buffer, size_t{20});
    AppendText(content, "/fullpage Do");
    // Printing annotations are drawn over the page in its own space, clipped like it.
    const std::vector<PrintedAnnotation> annotations = PrintedAnnotations(sourcePage);
    for (size_t i = 0; i < annotations.size(); ++i) {
        const std::string key = "fzAnnot" + std::to_string(i);
        mu::CheckGraftDepth(annotations[i].appearance);
        const mu::Object appearance = map != nullptr ? mu::Own(pdf_graft_mapped_object, map, annotations[i].appearance)
                                                     : mu::Own(pdf_graft_object, out, annotations[i].appearance);
        mu::Call(pdf_dict_puts, forms.get(), key.c_str(), appearance.get());
        const fz_matrix& m = annotations[i].transform;
        // Each appearance is drawn in its own q/Q under the matrix that fits it to its /Rect; the
        // identity writes "q 1 0 0 1 0 0 cm /fzAnnot0 Do Q".
        AppendText(content, "\nq " + FormatNumberList({m.a, m.b, m.c, m.d, m.e, m.f}, "%g") + " cm /" + key + " Do Q");
    }
    const mu::Object resources = mu::Own(pdf_new_dict, out, 5);
    mu::Call(pdf_dict_put, resources.get(), PDF_NAME(XObject), forms.get());
    // The outer form carries the placement matrix and the source-space box, so clipping happens in
    // the source's coordinates before the page is placed.
    const mu::Object placed = mu::Own(pdf_new_xobject, out, bbox, placement, resources.get(), content.get());

    mu::Call(pdf_dict_puts, WritablePageXObjects(target), name.c_str(), placed.get());
    const mu::Buffer draw = mu::Own(fz_new_buffer, size_t{50});
    AppendText(draw, " q /" + name + " Do Q ");
    AddContentStream(out, target, draw, true);
    // The number returned is that of the inner page form, not that of the outer form named on the
    // page.
    return xref;
}
