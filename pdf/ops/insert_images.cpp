#include "pdf/ops/insert_images.h"

#include <stdexcept>

#include "app/text_util.h"
#include "pdf/layer/insert_image.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_page_tools.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/mu/picture_budget.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

// Throws unless the placement can be drawn: a picture MuPDF reads within the picture budget, a
// page of the document and a rectangle with area. A placement left out would otherwise be reported as stamped.
void CheckPlacement(const ImagePlacement& placement, int pageCount) {
    if (placement.page < 1 || placement.page > pageCount)
        throw std::invalid_argument("bad page number(s)");
    if (placement.width <= 0 || placement.height <= 0)
        throw std::invalid_argument("placement without area");
    const std::string path = WideToUtf8(placement.imagePath);
    mu::CheckPictureFile(path);
    mu::Own(fz_new_image_from_file, path.c_str());
}

}  // namespace

bool PdfInsertImages(const std::wstring& input, const std::vector<ImagePlacement>& placements,
                     const std::wstring& output) {
    return RunOperation("PdfInsertImages", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document opened = mu::OpenDocument(input);
        const mu::PdfDocument document = mu::PdfView(opened);
        // A picture may go on a page readers show blank because its object is unreadable.
        MakePageTreeHonest(document);
        const int pageCount = mu::CountPages(opened);
        for (const ImagePlacement& placement : placements)
            CheckPlacement(placement, pageCount);
        for (const ImagePlacement& placement : placements) {
            // A fresh record of inserted images per placement: each one stores its picture anew.
            PdfDocTools tools(document);
            PdfPageTools page = LoadPageTools(tools, placement.page - 1);
            mu::CheckPageContent(page.Object());  // read whole to balance its q and Q
            const fz_rect rect = {static_cast<float>(placement.x), static_cast<float>(placement.y),
                                  static_cast<float>(placement.x + placement.width),
                                  static_cast<float>(placement.y + placement.height)};
            InsertImageOptions options;
            options.fileName = placement.imagePath;
            options.keepProportion = false;
            options.overlay = true;
            if (page.InsertImage(rect, options) <= 0)
                throw std::runtime_error("picture not drawn");
        }
        std::vector<std::wstring> sources = {input};
        for (const ImagePlacement& placement : placements)
            sources.push_back(placement.imagePath);
        // MuPDF's default options: nothing renumbered or cleaned, so an owner's encryption stays
        // readable and deeply nested content is never rewritten. New streams are compressed: a
        // photo is otherwise stored as raw pixels.
        pdf_write_options options = pdf_default_write_options;
        options.do_compress = 1;
        options.do_compress_images = 1;
        SavePdf(document, output, options, sources);
        return true;
    });
}
