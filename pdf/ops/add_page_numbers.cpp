#include "pdf/ops/add_page_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "pdf/layer/font_registry.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_page_tools.h"
#include "pdf/mu/document.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

constexpr float kFontSize = 11;
// Baselines closer to the top edge than the text's height, or to the bottom edge than its
// descent, would cut the number off.
constexpr int kTopClearance = 11;
constexpr int kBottomClearance = 3;

// Beyond this many points a float no longer holds every whole point, and page coordinates
// cut to int could overflow: such a side is damage, not a page.
constexpr float kLargestPageSide = 16777216;  // 2^24

bool SideFits(float side) { return std::isfinite(side) && side >= 0 && side <= kLargestPageSide; }

// The point moved inside a page of `width` x `height` (sides that fit) so that text
// `textWidth` wide shows.
PageNumberPoint KeepOnPage(PageNumberPoint point, float width, float height, float textWidth) {
    const int maxX = std::max(0, static_cast<int>(width - textWidth));
    const int maxY = std::max(kTopClearance, static_cast<int>(height) - kBottomClearance);
    return {std::clamp(point.x, 0, maxX), std::clamp(point.y, kTopClearance, maxY)};
}

// Moves the stream the text builder put first in /Contents to the end, so the number is drawn
// over the page's (already enclosed) content.
void DrawLast(pdf_obj* pageObject) {
    pdf_obj* contents = mu::Call(pdf_dict_get, pageObject, PDF_NAME(Contents));
    if (!mu::Call(pdf_is_array, contents) || mu::Call(pdf_array_len, contents) < 2)
        return;
    const mu::Object first = mu::Object::Keep(mu::Call(pdf_array_get, contents, 0));
    mu::Call(pdf_array_delete, contents, 0);
    mu::Call(pdf_array_push, contents, first.get());
}

// One set of tools for the whole document: the font object is made once and measured once.
void NumberPage(PdfDocTools& tools, int index, int count, const PageNumberPosition* position,
                const PageNumberFormat* format, int marginX, int marginY, const std::string& fontName) {
    PdfPageTools page = LoadPageTools(tools, index);
    const fz_rect bounds = page.GetRect();
    const float width = bounds.x1 - bounds.x0;
    const float height = bounds.y1 - bounds.y0;
    if (!SideFits(width) || !SideFits(height))
        throw std::runtime_error("page " + std::to_string(index + 1) + " has a size out of range");
    const std::string text = FormatPageNumber(index + 1, count, format);
    const float textWidth = GetTextLength(text, fontName);
    const PageNumberPoint shown =
        KeepOnPage(PlacePageNumber(position, width, height, textWidth, marginX, marginY), width, height, textWidth);

    page.WrapContents();  // reads the content whole, within its budget, to balance its q and Q
    // Shown coordinates: the text builder takes them into the page's PDF space, turn and crop
    // box included, so the number reads upright where the user sees the page.
    page.InsertText(static_cast<float>(shown.x), static_cast<float>(shown.y), text, kFontSize, 0, fontName, L"",
                    {}, {}, 0, 1, 0, 1, 1, 0);
    DrawLast(page.Object());
}

}  // namespace

bool PdfAddPageNumbers(const std::wstring& input, const std::wstring& output, const PageNumberPosition* position,
                       const PageNumberFormat* format, int marginX, int marginY, const std::string& fontName) {
    return RunOperation("PdfAddPageNumbers", false, [&] {
        RefuseInputAsOutput(output, {input});
        // No page's content is run: each is read within its budget to balance its q and Q, and
        // the written file's check walks the pages it runs.
        const mu::Document document = mu::OpenDocumentWithoutContentWalk(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        // Numbers go on the pages readers show: one whose object is unreadable becomes a blank
        // page first, a page object the tree lists again becomes a page of its own (numbering one
        // object at every listing would print all its numbers on it), and the count is what the
        // tree holds, not what it claims.
        MakePageTreeHonest(pdf);
        const int count = mu::CountPages(document);
        if (count == 0)
            return false;
        PdfDocTools tools(pdf);
        NarrowedPageTree narrowed(pdf);
        for (int index = 0; index < count; ++index)
            NumberPage(tools, index, count, position, format, marginX, marginY, fontName);
        narrowed.Restore();
        SavePdf(pdf, output, pdf_default_write_options, {input});
        return true;
    });
}
