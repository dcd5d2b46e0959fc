#include "pdf/ops/page_redraw.h"

#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"
#include "pdf/ops/alike_objects.h"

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

}  // namespace

void WritePage(const mu::PdfDocument& target, const mu::Page& page, fz_rect box, fz_matrix matrix) {
    pdf_obj* resourcesMade = nullptr;
    fz_buffer* contentsMade = nullptr;
    fz_device* deviceMade = nullptr;
    try {
        deviceMade = mu::Call(pdf_page_write, target.get(), box, &resourcesMade, &contentsMade);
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
        mu::Call(fz_run_page, page.get(), device.get(), matrix, static_cast<fz_cookie*>(nullptr));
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
    const mu::Object pageObject =
        mu::Own(pdf_add_page, target.get(), box, 0, resources.get(), contents.get());
    // Appended along the tree's last branch: inserting at the end finds the last page by its
    // number, stepping over every page before it.
    if (!AppendLastPage(target.get(), pageObject.get()))
        mu::Call(pdf_insert_page, target.get(), -1, pageObject.get());
}

void WriteTurnedPage(const mu::PdfDocument& target, const mu::Page& page, int quarterTurns) {
    const fz_rect bounds = mu::BoundDrawablePage(page);
    const fz_matrix matrix = TurnMatrix(bounds, quarterTurns);
    WritePage(target, page, fz_transform_rect(bounds, matrix), matrix);
}

void SaveRedrawnPdf(const mu::PdfDocument& document, PendingFile& file) {
    // Redrawing gives every page its own copy of each font and image it shows; without
    // de-duplication and compression a rotated book grows twentyfold. The merge is done here in
    // one pass: MuPDF's own (garbage collection level 3 and up) compares every object with every
    // other one.
    MergeAlikeObjects(document.get());
    pdf_write_options options = pdf_default_write_options;
    mu::Call(pdf_parse_write_options, &options, "compress,garbage=2");
    mu::CheckSaveDepth(document.get(), options);
    mu::Call(pdf_write_document, document.get(), file.Output(), &options);
}
