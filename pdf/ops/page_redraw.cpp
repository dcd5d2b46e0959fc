#include "pdf/ops/page_redraw.h"

#include <string>

#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/layer/show_pdf_page.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"
#include "pdf/ops/alike_objects.h"
#include "pdf/ops/shown_annotations.h"

int NormalizeQuarterTurns(int quarterTurns) { return ((quarterTurns % 4) + 4) % 4; }

fz_matrix TurnMatrix(fz_rect box, int quarterTurns) {
    const float width = box.x1 - box.x0;
    const float height = box.y1 - box.y0;
    const float centreX = (box.x0 + box.x1) / 2;
    const float centreY = (box.y0 + box.y1) / 2;
    fz_matrix matrix = fz_translate(-centreX, -centreY);
    matrix = fz_concat(matrix, fz_rotate(static_cast<float>(quarterTurns * 90)));
    matrix = fz_concat(matrix, fz_translate(centreX, centreY));
    if (quarterTurns % 2 == 1)
        matrix = fz_concat(matrix, fz_translate((height - width) / 2, (width - height) / 2));
    return matrix;
}

namespace {

// Ends the groups, masks, clips and tiles a failed run left open on `device`, innermost first,
// with the closing calls it had before MuPDF switched it off. The PDF device frees a group's form
// object and content only when the group ends, not when the device is dropped.
void CloseOpenContainers(fz_device* device, const fz_device& before) {
    device->close_device = before.close_device;
    device->pop_clip = before.pop_clip;
    device->end_mask = before.end_mask;
    device->end_group = before.end_group;
    device->end_tile = before.end_tile;
    try {
        while (device->container_len > 0) {
            switch (device->container[device->container_len - 1].type) {
                case fz_device_container_stack_is_mask:
                    mu::Call(fz_end_mask, device);  // the mask becomes a clip, popped next
                    mu::Call(fz_pop_clip, device);
                    break;
                case fz_device_container_stack_is_group:
                    mu::Call(fz_end_group, device);
                    break;
                case fz_device_container_stack_is_tile:
                    mu::Call(fz_end_tile, device);
                    break;
                default:
                    mu::Call(fz_pop_clip, device);
                    break;
            }
        }
    } catch (const mu::Error&) {
        // The device is off again; what is still open stays as MuPDF leaves it.
    }
}

// Adds a page of `box` drawing `contents` with `resources` as the document's last page.
void AddLastPage(pdf_document* target, fz_rect box, pdf_obj* resources, fz_buffer* contents) {
    const mu::Object page = mu::Own(pdf_add_page, target, box, 0, resources, contents);
    // Appended along the tree's last branch: inserting at the end finds the last page by its
    // number, stepping over every page before it.
    if (!AppendLastPage(target, page.get()))
        mu::Call(pdf_insert_page, target, -1, page.get());
}

// Draws `page` through `matrix` onto a new last page of `target` whose MediaBox is `box`, through
// MuPDF's PDF device.
void DrawThroughDevice(pdf_document* target, fz_page* page, fz_rect box, fz_matrix matrix) {
    pdf_obj* resourcesMade = nullptr;
    fz_buffer* contentsMade = nullptr;
    fz_device* deviceMade = nullptr;
    try {
        deviceMade = mu::Call(pdf_page_write, target, box, &resourcesMade, &contentsMade);
    } catch (...) {
        // The page's resources and content are made before its device: ours to drop.
        mu::Object::Adopt(resourcesMade).Reset();
        mu::Buffer::Adopt(contentsMade).Reset();
        throw;
    }
    const mu::Object resources = mu::Object::Adopt(resourcesMade);
    const mu::Buffer contents = mu::Buffer::Adopt(contentsMade);
    const mu::Device device = mu::Device::Adopt(deviceMade);
    const fz_device before = *device.get();
    try {
        mu::Call(fz_run_page, page, device.get(), matrix, static_cast<fz_cookie*>(nullptr));
    } catch (...) {
        // A page that fails half-way is still closed, so the device lets go of what it holds for
        // it; the half-drawn page is never added, and the failure discards the document.
        CloseOpenContainers(device.get(), before);
        try {
            mu::Call(fz_close_device, device.get());
        } catch (const mu::Error&) {
        }
        throw;
    }
    mu::Call(fz_close_device, device.get());
    AddLastPage(target, box, resources.get(), contents.get());
}

// Runs `page` as drawing it would, through a device that only measures: a page MuPDF cannot run
// fails. Returns the errors MuPDF recovered from, counted as the written file's check counts
// them on the copy (its warnings reach the caller's count of trouble).
int RunToMeasure(fz_page* page, fz_matrix matrix) {
    fz_rect bounds = fz_empty_rect;
    fz_cookie cookie{};
    const mu::Device device = mu::Own(fz_new_bbox_device, &bounds);
    mu::Call(fz_run_page, page, device.get(), matrix, &cookie);
    mu::Call(fz_close_device, device.get());
    return cookie.errors;
}

void AppendText(const mu::Buffer& buffer, const std::string& text) {
    mu::Call(fz_append_data, buffer.get(), static_cast<const void*>(text.data()), text.size());
}

std::string MatrixText(fz_matrix m) {
    return FormatNumberList({m.a, m.b, m.c, m.d, m.e, m.f}, "%g");
}

// MuPDF runs a page that uses transparency inside an isolated group of the page's blending
// colour space; its content, moved into a form, is that group.
void PutPageGroup(pdf_document* target, pdf_graft_map* map, pdf_page* page, pdf_obj* form) {
    if (!page->transparency)
        return;
    const mu::Object group = mu::Own(pdf_new_dict, target, 3);
    mu::Call(pdf_dict_put, group.get(), PDF_NAME(S), PDF_NAME(Transparency));
    mu::Call(pdf_dict_put_bool, group.get(), PDF_NAME(I), 1);
    pdf_obj* colorspace = mu::Call(pdf_dict_get, mu::Call(pdf_page_group, page), PDF_NAME(CS));
    if (colorspace != nullptr)
        mu::Call(pdf_dict_put_drop, group.get(), PDF_NAME(CS),
                 mu::Call(pdf_graft_mapped_object, map, colorspace));
    mu::Call(pdf_dict_put, form, PDF_NAME(Group), group.get());
}

// The page's default colour spaces apply to everything drawn on it, the annotations included;
// MuPDF takes them from the page's resources only.
void PutDefaultColorSpaces(pdf_document* target, pdf_graft_map* map, pdf_page* page,
                           pdf_obj* resources) {
    pdf_obj* colorspaces =
        mu::Call(pdf_dict_get, mu::Call(pdf_page_resources, page), PDF_NAME(ColorSpace));
    if (!mu::Call(pdf_is_dict, colorspaces))
        return;
    const mu::Object defaults = mu::Own(pdf_new_dict, target, 3);
    for (pdf_obj* name : {PDF_NAME(DefaultGray), PDF_NAME(DefaultRGB), PDF_NAME(DefaultCMYK)}) {
        pdf_obj* colorspace = mu::Call(pdf_dict_get, colorspaces, name);
        if (colorspace != nullptr)
            mu::Call(pdf_dict_put_drop, defaults.get(), name,
                     mu::Call(pdf_graft_mapped_object, map, colorspace));
    }
    if (mu::Call(pdf_dict_len, defaults.get()) > 0)
        mu::Call(pdf_dict_put, resources, PDF_NAME(ColorSpace), defaults.get());
}

}  // namespace

PageRedrawer::PageRedrawer(const mu::PdfDocument& target) : target(target.Share()) {}

pdf_graft_map* PageRedrawer::MapFor(pdf_document* document) {
    for (const Source& source : sources)
        if (source.document.get() == document)
            return source.map.get();
    sources.push_back({mu::PdfDocument::Keep(document), mu::Own(pdf_new_graft_map, target.get())});
    return sources.back().map.get();
}

void PageRedrawer::WritePage(const mu::Page& page, fz_rect box, fz_matrix matrix) {
    pdf_page* pdfPage = mu::Call(pdf_page_from_fz_page, page.get());
    if (pdfPage == nullptr) {
        DrawThroughDevice(target.get(), page.get(), box, matrix);
        return;
    }
    errors += RunToMeasure(page.get(), matrix);
    WritePdfPage(pdfPage, box, matrix);
}

void PageRedrawer::WritePdfPage(pdf_page* page, fz_rect box, fz_matrix matrix) {
    pdf_document* out = target.get();
    pdf_graft_map* map = MapFor(page->doc);
    fz_rect shownBox;
    fz_matrix pageMatrix;
    mu::Call(pdf_page_transform, page, &shownBox, &pageMatrix);
    // From the page as shown to the new page's space: what the PDF device writes with
    // (pdf_page_write), so the page lands where drawing it through the device put it.
    const fz_matrix toNewPage = fz_concat(matrix, fz_matrix{1, 0, 0, -1, -box.x0, box.y1});

    const mu::Object form = MakePageXObject(out, page, map);
    const fz_matrix formMatrix = fz_concat(pageMatrix, toNewPage);
    mu::Call(pdf_dict_put_matrix, form.get(), PDF_NAME(Matrix), formMatrix);
    mu::Call(pdf_dict_put_rect, form.get(), PDF_NAME(BBox),
             fz_transform_rect(box, fz_invert_matrix(formMatrix)));
    PutPageGroup(out, map, page, form.get());

    const mu::Object forms = mu::Own(pdf_new_dict, out, 4);
    mu::Call(pdf_dict_puts, forms.get(), "Page", form.get());
    const mu::Buffer content = mu::Own(fz_new_buffer, size_t{64});
    AppendText(content, "q /Page Do Q\n");
    // The appearances through a map of their own: MuPDF sizes a map by the objects its source had
    // when it was first used, and those it makes for annotations without an appearance come
    // later. What they share with the page is merged when the document is saved.
    const mu::GraftMap appearanceMap = mu::Own(pdf_new_graft_map, out);
    const std::vector<ShownAnnotation> annotations = ShownAnnotations(page, appearanceMap.get());
    for (size_t i = 0; i < annotations.size(); ++i) {
        const std::string name = "Annot" + std::to_string(i);
        mu::Call(pdf_dict_puts, forms.get(), name.c_str(), annotations[i].appearance.get());
        AppendText(content,
                   "q " + MatrixText(fz_concat(annotations[i].transform, toNewPage)) + " cm /" + name + " Do Q\n");
    }
    const mu::Object resources = mu::Own(pdf_new_dict, out, 2);
    mu::Call(pdf_dict_put, resources.get(), PDF_NAME(XObject), forms.get());
    PutDefaultColorSpaces(out, map, page, resources.get());
    AddLastPage(out, box, resources.get(), content.get());
}

void PageRedrawer::WriteTurnedPage(const mu::Page& page, int quarterTurns) {
    const fz_rect bounds = mu::BoundDrawablePage(page);
    const fz_matrix matrix = TurnMatrix(bounds, quarterTurns);
    WritePage(page, fz_transform_rect(bounds, matrix), matrix);
}

void PageRedrawer::Finish() {
    pdf_document* out = target.get();
    mu::Object groups;
    mu::Object hidden;
    for (const Source& source : sources) {
        pdf_obj* listed = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, source.document.get()),
                                   "Root/OCProperties/OCGs");
        const int count = mu::Call(pdf_array_len, listed);
        for (int i = 0; i < count; ++i) {
            pdf_obj* group = mu::Call(pdf_array_get, listed, i);
            if (!mu::Call(pdf_is_dict, group))
                continue;
            if (!groups) {
                groups = mu::Own(pdf_new_array, out, count);
                hidden = mu::Own(pdf_new_array, out, count);
            }
            const mu::Object copy = mu::Own(pdf_graft_mapped_object, source.map.get(), group);
            mu::Call(pdf_array_push, groups.get(), copy.get());
            if (mu::Call(pdf_is_ocg_hidden, source.document.get(), static_cast<pdf_obj*>(nullptr),
                         "View", group))
                mu::Call(pdf_array_push, hidden.get(), copy.get());
        }
    }
    if (!groups)
        return;
    const mu::Object configuration = mu::Own(pdf_new_dict, out, 1);
    mu::Call(pdf_dict_put, configuration.get(), PDF_NAME(OFF), hidden.get());
    const mu::Object properties = mu::Own(pdf_new_dict, out, 2);
    mu::Call(pdf_dict_put, properties.get(), PDF_NAME(OCGs), groups.get());
    mu::Call(pdf_dict_put, properties.get(), PDF_NAME(D), configuration.get());
    pdf_obj* root = mu::Call(pdf_dict_get, mu::Call(pdf_trailer, out), PDF_NAME(Root));
    mu::Call(pdf_dict_put, root, PDF_NAME(OCProperties), properties.get());
}

void SaveRedrawnPdf(const mu::PdfDocument& document, PendingFile& file) {
    // Pages drawn through the device, and annotation appearances copied page by page, come with
    // their own copy of each font and image they show; without de-duplication and compression a
    // rotated book of forms grows manyfold. The merge is done here in one pass: MuPDF's own
    // (garbage collection level 3 and up) compares every object with every other one.
    MergeAlikeObjects(document.get());
    pdf_write_options options = pdf_default_write_options;
    mu::Call(pdf_parse_write_options, &options, "compress,garbage=2");
    mu::CheckSaveDepth(document.get(), options);
    mu::Call(pdf_write_document, document.get(), file.Output(), &options);
}
