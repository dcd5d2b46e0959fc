#include "pdf/ops/page_redraw.h"

#include "pdf/mu/document.h"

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
// with the closing calls it had before MuPDF switched it off. The PDF writer's device frees a
// group's form object and content only when the group ends, not when the device is dropped.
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

void WritePage(const mu::DocumentWriter& writer, const mu::Page& page, fz_rect box,
               fz_matrix matrix) {
    // The device belongs to the writer until fz_end_page.
    fz_device* device = mu::Call(fz_begin_page, writer.get(), box);
    const fz_device before = *device;
    try {
        mu::Call(fz_run_page, page.get(), device, matrix, static_cast<fz_cookie*>(nullptr));
    } catch (...) {
        // A page that fails half-way is still closed and ended, so the writer lets go of what
        // it holds for it; the half-drawn page goes with the output the failure discards.
        CloseOpenContainers(device, before);
        try {
            mu::Call(fz_end_page, writer.get());
        } catch (const mu::Error&) {
        }
        throw;
    }
    mu::Call(fz_end_page, writer.get());
}

void WriteTurnedPage(const mu::DocumentWriter& writer, const mu::Page& page, int quarterTurns) {
    const fz_rect bounds = mu::BoundDrawablePage(page);
    const fz_matrix matrix = TurnMatrix(bounds, quarterTurns);
    WritePage(writer, page, fz_transform_rect(bounds, matrix), matrix);
}

mu::DocumentWriter OpenPdfWriter(PendingFile& file) {
    // Redrawing gives every page its own copy of each font and image it shows; without
    // de-duplication and compression a rotated book grows twentyfold. The writer owns the
    // output from the call on, even when the call fails.
    return mu::Own(fz_new_pdf_writer_with_output, file.TakeOutput().Release(), "compress,garbage=4");
}
