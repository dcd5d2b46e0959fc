/*
 * Builds the benchmark PDFs with MuPDF and saves them compressed, with unused objects dropped. The
 * text-and-picture book adds its font and eight noisy gradient pictures once; each page then gets
 * its own resources naming the font F1 and one picture Im0, plus a content stream of random words
 * and one picture draw. The annotated book gives each page one short text line and a square
 * annotation, whose normal appearance is either one shared red-square stream or a stream of its
 * own. All randomness comes from one seeded generator, so the same seed gives the same file.
 */
#include "bench_inputs.h"

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "pdf/mu/handles.h"

namespace {

// Pages take the pictures in turn, page % 8, so a picture is stored once and shared by every
// eighth page.
constexpr int kPictureCount = 8;
constexpr int kPictureWidth = 320;
// Matches the 320 by 200 point size at which the content stream draws the picture, one pixel per
// point.
constexpr int kPictureHeight = 200;
// The first line is shown at 790 - 12 = 778 and the 44th at 790 - 44*12 = 262, just above the
// picture's top edge at 60 + 200 = 260.
constexpr int kLinesPerPage = 44;

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                              "adipiscing", "elit", "sed", "do", "eiusmod", "tempor",
                              "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua"};

// A smooth gradient with a little noise, so pictures compress like photographs rather than
// like flat colour.
mu::Object AddPicture(const mu::PdfDocument& document, std::mt19937& random, int index) {
    // RGB with no alpha, so a pixel is three bytes, as the x * 3 below assumes.
    const mu::Pixmap pixmap = mu::Own(fz_new_pixmap, mu::Call(fz_device_rgb), kPictureWidth,
                                      kPictureHeight, static_cast<fz_separations*>(nullptr), 0);
    unsigned char* samples = fz_pixmap_samples(mu::Ctx(), pixmap.get());
    // Rows are addressed by the stride rather than by width * 3, since the two may differ.
    const ptrdiff_t stride = fz_pixmap_stride(mu::Ctx(), pixmap.get());
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            unsigned char* pixel = samples + y * stride + x * 3;
            const int noise = static_cast<int>(random() % 9);
            // Red follows x and green follows y; for example x = 160 gives 160*255/320 = 127, plus
            // noise of 0 to 8.
            pixel[0] = static_cast<unsigned char>((x * 255 / kPictureWidth + noise) & 0xFF);
            pixel[1] = static_cast<unsigned char>((y * 255 / kPictureHeight + noise) & 0xFF);
            pixel[2] = static_cast<unsigned char>((index * 31 + noise) & 0xFF);
        }
    const mu::Image image =
        mu::Own(fz_new_image_from_pixmap, pixmap.get(), static_cast<fz_image*>(nullptr));
    return mu::Own(pdf_add_image, document.get(), image.get());
}

std::string PageContent(std::mt19937& random, int page) {
    // Font F1 at 10 points with a leading of 12, starting at (56, 790); each ' operator moves down
    // one line before it shows its text.
    std::string content = "BT /F1 10 Tf 12 TL 56 790 Td\n";
    for (int line = 0; line < kLinesPerPage; ++line) {
        content += '(';
        content += std::to_string(page + 1);
        content += '.';
        content += std::to_string(line + 1);
        for (int word = 0; word < 11; ++word)
            content += std::string(" ") + kWords[random() % std::size(kWords)];
        content += ") '\n";
    }
    // 137 = (595 - 320) / 2 rounded down, which centres the picture across the A4 width.
    content += "ET\nq 320 0 0 200 137 60 cm /Im0 Do Q\n";
    return content;
}

// The bytes are copied, so the buffer does not depend on the string outliving it.
mu::Buffer BufferOf(const std::string& text) {
    return mu::Own(fz_new_buffer_from_copied_data, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// A red square's appearance, 60 points wide.
mu::Object AddAppearance(const mu::PdfDocument& document) {
    const mu::Object form = mu::Own(pdf_new_dict, document.get(), 3);
    mu::Call(pdf_dict_put, form.get(), PDF_NAME(Type), PDF_NAME(XObject));
    mu::Call(pdf_dict_put, form.get(), PDF_NAME(Subtype), PDF_NAME(Form));
    mu::Call(pdf_dict_put_rect, form.get(), PDF_NAME(BBox), fz_rect{0, 0, 60, 60});
    // The stream fills the same 60 by 60 square that the BBox declares.
    return mu::Own(pdf_add_stream, document.get(), BufferOf("1 0 0 rg 0 0 60 60 re f").get(), form.get(), 0);
}

void SaveBenchPdf(const mu::PdfDocument& document, const std::string& path) {
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    options.do_garbage = 1;
    const pdf_write_options* optionsPointer = &options;
    mu::Call(pdf_save_document, document.get(), path.c_str(), optionsPointer);
}

}  // namespace

void WriteTextAndImagePdf(const std::string& path, int pageCount, unsigned seed) {
    // The pictures draw from the generator before the pages do, so reordering these steps changes
    // the output for the same seed.
    std::mt19937 random(seed);
    const mu::PdfDocument document = mu::Own(pdf_create_document);
    const mu::Font font = mu::Own(fz_new_base14_font, "Helvetica");
    const mu::Object fontRef =
        mu::Own(pdf_add_simple_font, document.get(), font.get(), PDF_SIMPLE_ENCODING_LATIN);
    std::vector<mu::Object> pictures;
    for (int i = 0; i < kPictureCount; ++i)
        pictures.push_back(AddPicture(document, random, i));

    for (int page = 0; page < pageCount; ++page) {
        const mu::Object resources = mu::Own(pdf_new_dict, document.get(), 2);
        const mu::Object fonts = mu::Own(pdf_new_dict, document.get(), 1);
        const mu::Object xobjects = mu::Own(pdf_new_dict, document.get(), 1);
        mu::Call(pdf_dict_puts, fonts.get(), "F1", fontRef.get());
        mu::Call(pdf_dict_puts, xobjects.get(), "Im0", pictures[static_cast<size_t>(page % kPictureCount)].get());
        mu::Call(pdf_dict_puts, resources.get(), "Font", fonts.get());
        mu::Call(pdf_dict_puts, resources.get(), "XObject", xobjects.get());
        const std::string text = PageContent(random, page);
        const mu::Buffer contents =
            mu::Own(fz_new_buffer_from_copied_data,
                    reinterpret_cast<const unsigned char*>(text.data()), text.size());
        // A4 in points (595 by 842), with no rotation.
        const mu::Object pageObject = mu::Own(pdf_add_page, document.get(), fz_rect{0, 0, 595, 842},
                                              0, resources.get(), contents.get());
        // Inserting at INT_MAX appends the page after the ones already added.
        mu::Call(pdf_insert_page, document.get(), INT_MAX, pageObject.get());
    }

    SaveBenchPdf(document, path);
}

void WriteAnnotatedPdf(const std::string& path, int pageCount, bool sharedAppearance) {
    const mu::PdfDocument document = mu::Own(pdf_create_document);
    const mu::Font font = mu::Own(fz_new_base14_font, "Helvetica");
    const mu::Object fontRef = mu::Own(pdf_add_simple_font, document.get(), font.get(), PDF_SIMPLE_ENCODING_LATIN);
    // In "own" mode no page refers to this stream, so the save's garbage collection leaves it out.
    const mu::Object shared = AddAppearance(document);
    for (int page = 0; page < pageCount; ++page) {
        const mu::Object resources = mu::Own(pdf_new_dict, document.get(), 1);
        const mu::Object fonts = mu::Own(pdf_new_dict, document.get(), 1);
        mu::Call(pdf_dict_puts, fonts.get(), "F1", fontRef.get());
        mu::Call(pdf_dict_puts, resources.get(), "Font", fonts.get());
        const mu::Buffer contents =
            BufferOf("BT /F1 10 Tf 56 790 Td (Page " + std::to_string(page + 1) + " of the annotated book) Tj ET\n");
        const mu::Object pageObject = mu::Own(pdf_add_page, document.get(), fz_rect{0, 0, 595, 842}, 0,
                                              resources.get(), contents.get());
        const mu::Object made = mu::Own(pdf_new_dict, document.get(), 5);
        // Made indirect so that the page's Annots array can refer to it.
        const mu::Object annotation = mu::Own(pdf_add_object, document.get(), made.get());
        mu::Call(pdf_dict_put, annotation.get(), PDF_NAME(Type), PDF_NAME(Annot));
        mu::Call(pdf_dict_put, annotation.get(), PDF_NAME(Subtype), PDF_NAME(Square));
        // A 60 by 60 rectangle, matching the appearance's BBox.
        mu::Call(pdf_dict_put_rect, annotation.get(), PDF_NAME(Rect), fz_rect{56, 700, 116, 760});
        const mu::Object own = sharedAppearance ? mu::Object() : AddAppearance(document);
        // A plain pointer, not an owning handle, because the new dictionary lives inside the
        // annotation.
        pdf_obj* appearances = mu::Call(pdf_dict_put_dict, annotation.get(), PDF_NAME(AP), 1);
        mu::Call(pdf_dict_put, appearances, PDF_NAME(N), sharedAppearance ? shared.get() : own.get());
        pdf_obj* annots = mu::Call(pdf_dict_put_array, pageObject.get(), PDF_NAME(Annots), 1);
        mu::Call(pdf_array_push, annots, annotation.get());
        mu::Call(pdf_insert_page, document.get(), INT_MAX, pageObject.get());
    }
    SaveBenchPdf(document, path);
}
