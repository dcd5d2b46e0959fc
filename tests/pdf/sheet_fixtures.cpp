/*
 * Builds PDF text for the sheet tests and reads results back. NumberedPdf gives each page a
 * full-page fill whose red and blue encode its number, and NumberAt recovers that number from one
 * pixel of a rendered picture, so Fill and NumberAt must change together. AnnotatedPdf builds one
 * page with two square annotations and an optional black square. PageXObject and CountImageObjects
 * look into documents through the mu wrappers, the second by walking every object number of a
 * saved file.
 */
#include "sheet_fixtures.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "layer_fixtures.h"
#include "pdf/mu/document.h"

namespace sheettest {

namespace {

// Red 20 n / 255, green 0, blue (255 - 20 n) / 255, filling 0..width x 0..height; for n = 3 it
// writes "0.2353 0 0.7647 rg 0 0 300 400 re f" at the default size.
std::string Fill(int n, int width, int height) {
    char text[96];
    std::snprintf(text, sizeof text, "%.4f 0 %.4f rg 0 0 %d %d re f", 20 * n / 255.0, (255 - 20 * n) / 255.0, width,
                  height);
    return text;
}

}  // namespace

// Catalog is object 1, the page tree 2, page i is 3 + 2 i and its content 4 + 2 i; for count 2 the
// kids read "3 0 R 5 0 R ". These numbers assume PdfText numbers the objects from 1 in list order.
std::string NumberedPdf(int count, int first, int width, int height) {
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>"};
    for (int i = 0; i < count; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                          std::to_string(height) + "] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
        objects.push_back(layertest::StreamObject("", Fill(first + i, width, height)));
    }
    return layertest::PdfText(objects);
}

// As the page's references assume, the annotations become objects 4 and 5, their appearances 6 and
// 7, and the black square's content 8.
std::string AnnotatedPdf(bool withContents) {
    const std::string square = "0 0 100 100 re f";
    const std::string page = "/MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R]" +
                             std::string(withContents ? " /Contents 8 0 R" : "");
    return layertest::OnePagePdf(
        page, {"<< /Type /Annot /Subtype /Square /Rect [250 250 350 350] /F 4 /AP << /N 6 0 R >> >>",
               "<< /Type /Annot /Subtype /Square /Rect [50 250 150 350] /F 0 /AP << /N 7 0 R >> >>",
               layertest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 1 0 rg " + square),
               layertest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg " + square),
               layertest::StreamObject("", "0 g 100 100 100 100 re f")});
}

int NumberAt(const pdftest::Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return -1;
    // Pixels are stored row by row, three bytes each.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
    const int r = picture.rgb[at];
    const int g = picture.rgb[at + 1];
    const int b = picture.rgb[at + 2];
    // Tolerates slight off-white from rendering.
    if (r > 245 && g > 245 && b > 245)
        return 0;
    // For r = 60, b = 195 it gives n = 3, and the checks then pass; green above 10, or red or blue
    // more than 6 from the encoded value, gives -1.
    const int n = static_cast<int>(std::lround(r / 20.0));
    if (g > 10 || std::abs(r - 20 * n) > 6 || std::abs(b - (255 - 20 * n)) > 6)
        return -1;
    return n;
}

// Reads only the page dictionary's own resources; resources inherited from the page tree are not
// found.
pdf_obj* PageXObject(pdf_obj* page, const char* name) {
    pdf_obj* resources = mu::Call(pdf_dict_get, page, PDF_NAME(Resources));
    return mu::Call(pdf_dict_gets, mu::Call(pdf_dict_get, resources, PDF_NAME(XObject)), name);
}

int CountImageObjects(const std::wstring& path) {
    const mu::PdfDocument pdf = mu::PdfView(mu::OpenDocument(path));
    const int length = mu::Call(pdf_xref_len, pdf.get());
    int images = 0;
    // Object 0 is skipped; numbers that fail to load are skipped instead of counted.
    for (int num = 1; num < length; ++num) {
        try {
            const mu::Object object = mu::Own(pdf_load_object, pdf.get(), num);
            if (mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, object.get(), PDF_NAME(Subtype)), PDF_NAME(Image)))
                ++images;
        } catch (const mu::Error&) {
            // a free entry of the table
        }
    }
    return images;
}

}  // namespace sheettest
