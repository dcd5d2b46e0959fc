#include "pdf/ops/merge_to_one_page.h"

#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "pdf/layer/insert_image.h"
#include "pdf/layer/show_pdf_page.h"
#include "pdf/mu/document.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/is_pdf_file.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

int MmToPoints(int mm) {
    return static_cast<int>(std::lround(mm / 25.4 * 72));
}

// An input PDF, opened once: its page count first decides the progress total.
struct SheetInput {
    std::wstring path;
    mu::PdfDocument pdf;  // empty for a picture
    int pageCount = 1;
};

// Fills the cells one after the other, starting a sheet whenever the last one is full.
class SheetWriter {
public:
    SheetWriter(PdfDocTools& output, const NUpOptions& options, int total)
        : output(output), options(options), total(total), sheet(NUpSheetSize(options)),
          cellWidth(static_cast<float>(sheet.width) / static_cast<float>(options.cols)),
          cellHeight(static_cast<float>(sheet.height) / static_cast<float>(options.rows)) {}

    // The next cell, on a new sheet when the grid is full; the caller draws into it.
    fz_rect NextCell() {
        const int cells = options.rows * options.cols;
        const int c = placed % cells;
        if (c == 0) {
            current.parent = &output;
            current.page = output.NewPage(sheets, sheet.width, sheet.height);
            current.number = sheets;
            ++sheets;
        }
        const float x0 = static_cast<float>(c % options.cols) * cellWidth;
        const float y0 = static_cast<float>(c / options.cols) * cellHeight;
        return {x0, y0, x0 + cellWidth, y0 + cellHeight};
    }
    void CellDone() {
        ++placed;
        ReportProgress(options.progress, total, placed);
    }
    PdfPageTools& Sheet() { return current; }

private:
    PdfDocTools& output;
    const NUpOptions& options;
    int total;
    SheetSize sheet;
    float cellWidth;
    float cellHeight;
    PdfPageTools current;
    int placed = 0;
    int sheets = 0;
};

}  // namespace

SheetSize NUpSheetSize(const NUpOptions& options) {
    if (options.paper == nullptr)
        return {};
    const int width = MmToPoints(options.paper->widthMm);
    const int height = MmToPoints(options.paper->heightMm);
    return options.orientation == 2 ? SheetSize{width, height} : SheetSize{height, width};
}

bool PdfMergeToOnePage(const std::vector<std::wstring>& inputs, const std::wstring& output, NUpOptions options) {
    if (inputs.empty() || options.rows < 1 || options.cols < 1 || options.paper == nullptr)
        return false;
    if (options.rows > INT_MAX / options.cols)
        return false;
    return RunOperation("PdfMergeToOnePage", false, [&] {
        RefuseInputAsOutput(output, inputs);
        const SheetSize sheet = NUpSheetSize(options);
        if (sheet.width <= 0 || sheet.height <= 0)
            return false;

        // Every input is opened before anything is written: a locked or broken one fails first.
        std::vector<SheetInput> sources;
        sources.reserve(inputs.size());
        int total = 0;
        for (const std::wstring& path : inputs) {
            SheetInput source;
            source.path = path;
            if (IsPdfFile(path)) {
                // Pages are placed as they are, not run: the written file's check walks the
                // sheets it runs.
                const mu::Document opened = mu::OpenDocumentWithoutContentWalk(path);
                source.pageCount = mu::CountPages(opened);
                NarrowPageTreeToRead(opened);
                source.pdf = mu::PdfView(opened);
            }
            if (source.pageCount > INT_MAX - total)
                return false;
            total += source.pageCount;
            sources.push_back(std::move(source));
        }
        ReportProgress(options.progress, total, 0);

        const mu::PdfDocument sheets = mu::Own(pdf_create_document);
        PdfDocTools out(sheets);
        SheetWriter writer(out, options, total);
        for (const SheetInput& source : sources) {
            if (!source.pdf) {
                const fz_rect cell = writer.NextCell();
                if (writer.Sheet().InsertImage(cell, {.fileName = source.path, .keepProportion = true}) <= 0)
                    throw std::runtime_error("picture not placed");
                writer.CellDone();
                continue;
            }
            // Its own tools: one graft map per input, so what its pages share is copied once.
            PdfDocTools input(source.pdf);
            for (int page = 0; page < source.pageCount; ++page) {
                const fz_rect cell = writer.NextCell();
                writer.Sheet().ShowPdfPage(cell, input, page, fz_empty_rect);
                writer.CellDone();
            }
        }
        if (total == 0)
            return false;

        SavePdf(sheets, output, pdf_default_write_options, inputs);
        return true;
    });
}
