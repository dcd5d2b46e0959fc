#include "pdf/ops/shown_annotations.h"

#include <utility>

#include "pdf/mu/context.h"

namespace {

// A content processor that only notes the one appearance an annotation draws and where: MuPDF's
// pdf_process_annot makes every choice of what shows and hands over the form and its matrix. It
// lives in C memory and is called from C: it stores, never throws.
struct AppearanceSlot {
    pdf_processor super;  // first: MuPDF sees a plain processor
    fz_matrix transform;
    pdf_obj* appearance;
};

AppearanceSlot* SlotOf(pdf_processor* processor) {
    return reinterpret_cast<AppearanceSlot*>(processor);
}

// MuPDF 1.21 hands an appearance over only to a processor that also saves and restores the state.
void Ignore(fz_context*, pdf_processor*) {}

void NoteMatrix(fz_context*, pdf_processor* processor, float a, float b, float c, float d, float e,
                float f) {
    SlotOf(processor)->transform = {a, b, c, d, e, f};
}

void NoteForm(fz_context*, pdf_processor* processor, const char*, pdf_obj* form, pdf_obj*) {
    SlotOf(processor)->appearance = form;
}

mu::Processor NewAppearanceSlot() {
    auto* slot = static_cast<AppearanceSlot*>(
        mu::Call(pdf_new_processor, static_cast<int>(sizeof(AppearanceSlot))));
    slot->super.usage = "View";  // what fz_run_page shows
    slot->super.op_q = Ignore;
    slot->super.op_Q = Ignore;
    slot->super.op_cm = NoteMatrix;
    slot->super.op_Do_form = NoteForm;
    return mu::Processor::Adopt(&slot->super);
}

// MuPDF's page run skips a form field without both a field type and a name before it processes
// the annotation.
bool IsUnnamedField(pdf_annot* annot) {
    pdf_obj* object = mu::Call(pdf_annot_obj, annot);
    if (!mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, object, PDF_NAME(Subtype)), PDF_NAME(Widget)))
        return false;
    return mu::Call(pdf_dict_get_inheritable, object, PDF_NAME(FT)) == nullptr ||
           mu::Call(pdf_dict_get_inheritable, object, PDF_NAME(T)) == nullptr;
}

// The page's matrix for one annotation, as MuPDF's page run makes it: a no-rotate annotation keeps
// its upright look, turned back about its top-left corner by the page's /Rotate.
fz_matrix AnnotationPageMatrix(pdf_page* page, pdf_annot* annot, fz_matrix pageMatrix) {
    pdf_obj* object = mu::Call(pdf_annot_obj, annot);
    if ((mu::Call(pdf_dict_get_int, object, PDF_NAME(F)) & PDF_ANNOT_IS_NO_ROTATE) == 0)
        return pageMatrix;
    const int rotate =
        mu::Call(pdf_to_int, mu::Call(pdf_dict_get_inheritable, page->obj, PDF_NAME(Rotate)));
    const fz_rect rect = mu::Call(pdf_dict_get_rect, object, PDF_NAME(Rect));
    const fz_point corner = fz_transform_point_xy(rect.x0, rect.y1, pageMatrix);
    fz_matrix matrix = fz_concat(pageMatrix, fz_translate(-corner.x, -corner.y));
    matrix = fz_concat(matrix, fz_rotate(static_cast<float>(-rotate)));
    return fz_concat(matrix, fz_translate(corner.x, corner.y));
}

// The appearance `annot` shows, copied through `map`, or nothing. An appearance MuPDF made lives
// in the annotations' own overlay of the document, which is in place only while it is pushed.
mu::Object ShownAppearance(pdf_annot* annot, pdf_processor* slot, pdf_graft_map* map) {
    AppearanceSlot* noted = SlotOf(slot);
    noted->appearance = nullptr;
    noted->transform = fz_identity;
    mu::Call(pdf_annot_push_local_xref, annot);
    mu::Object copy;
    try {
        mu::Call(pdf_process_annot, slot, annot, static_cast<fz_cookie*>(nullptr));
        if (noted->appearance != nullptr)
            copy = mu::Own(pdf_graft_mapped_object, map, noted->appearance);
    } catch (...) {
        mu::Call(pdf_annot_pop_local_xref, annot);
        throw;
    }
    mu::Call(pdf_annot_pop_local_xref, annot);
    // MuPDF draws an appearance as a form whatever its dictionary says, and makes its own without
    // saying; the copy is drawn by name, which takes a form XObject that says it is one.
    if (copy && mu::Call(pdf_dict_get, copy.get(), PDF_NAME(Subtype)) == nullptr) {
        mu::Call(pdf_dict_put, copy.get(), PDF_NAME(Type), PDF_NAME(XObject));
        mu::Call(pdf_dict_put, copy.get(), PDF_NAME(Subtype), PDF_NAME(Form));
    }
    return copy;
}

void AddIfShown(pdf_page* page, pdf_annot* annot, pdf_processor* slot, pdf_graft_map* map, fz_matrix pageMatrix,
                std::vector<ShownAnnotation>& shown) {
    if (IsUnnamedField(annot))
        return;
    mu::Object appearance = ShownAppearance(annot, slot, map);
    if (!appearance)
        return;
    const fz_matrix transform = fz_concat(SlotOf(slot)->transform, AnnotationPageMatrix(page, annot, pageMatrix));
    shown.push_back({std::move(appearance), transform});
}

}  // namespace

std::vector<ShownAnnotation> ShownAnnotations(pdf_page* page, pdf_graft_map* map) {
    fz_rect mediaBox;
    fz_matrix pageMatrix;
    mu::Call(pdf_page_transform, page, &mediaBox, &pageMatrix);
    const mu::Processor slot = NewAppearanceSlot();
    std::vector<ShownAnnotation> shown;
    for (pdf_annot* annot = mu::Call(pdf_first_annot, page); annot != nullptr;
         annot = mu::Call(pdf_next_annot, annot))
        AddIfShown(page, annot, slot.get(), map, pageMatrix, shown);
    for (pdf_annot* widget = mu::Call(pdf_first_widget, page); widget != nullptr;
         widget = mu::Call(pdf_next_widget, widget))
        AddIfShown(page, widget, slot.get(), map, pageMatrix, shown);
    return shown;
}
