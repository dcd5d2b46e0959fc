/*
 * Builds small PDFs as text for the layer tests and reads results back from them. PdfText numbers
 * the given objects from 1 in order and adds a cross-reference table of their byte offsets and a
 * trailer whose /Root is object 1; OnePagePdf and PagesPdf fill that list with a catalogue, a page
 * tree and pages. OpenPdf and OpenPdfFile open bytes or files through MuPDF, and StreamText,
 * ContentTexts and ObjectText turn objects back into strings for checks. OnePage pairs document
 * tools with their first page, and WarningCatcher routes the warnings of the context that mu::Ctx
 * returns into a list for as long as it lives, then restores the previous callback.
 */
#include "layer_fixtures.h"

#include "app/text_util.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/mu/document.h"

namespace layertest {

// /Length counts only the data bytes; the newlines around the data belong to the stream keywords.
// For example, "attached" gives /Length 8.
std::string StreamObject(const std::string& dict, const std::string& data) {
    return "<<" + dict + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
           "\nendstream";
}

std::string PdfText(const std::vector<std::string>& objects, const std::string& trailerEntries) {
    std::string text = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Records where each "N 0 obj" starts, which is the byte offset the xref table must give
        // for that object.
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = text.size();
    // The xref subsection starts at object 0 and has one entry more than there are objects. Entry
    // 0 is the head of the free list, with generation 65535.
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, n, a space and a newline. The buffer has room for these plus the terminator.
        std::snprintf(line, sizeof(line), "%010zu 00000 n \n", offset);
        text += line;
    }
    // /Size counts entry 0 too, so three objects give /Size 4. startxref gives the offset of the
    // "xref" keyword.
    text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " +
            trailerEntries + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return text;
}

std::string OnePagePdf(const std::string& pageEntries, const std::vector<std::string>& more,
                       const std::string& pagesEntries) {
    // Objects 1 to 3 are the catalogue, the page tree and the page. Entries in `more` therefore
    // become objects 4 and up, which is what a page entry such as /Contents 4 0 R refers to.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pagesEntries + " >>",
        "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return PdfText(objects);
}

// Page i, counted from 0, is object 3 + i with width 100 * (i + 1), so the tests can tell pages
// apart by width.
std::string PagesPdf(int count) {
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>"};
    for (int i = 0; i < count; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                          std::to_string(100 * (i + 1)) + " 842] >>");
    return PdfText(objects);
}

mu::PdfDocument OpenPdf(const std::string& bytes) {
    // The bytes are copied into the buffer, so the document does not read from the caller's
    // string.
    const mu::Buffer buffer =
        mu::Own(fz_new_buffer_from_copied_data, reinterpret_cast<const unsigned char*>(bytes.data()),
                bytes.size());
    const mu::Stream stream = mu::Own(fz_open_buffer, buffer.get());
    return mu::Own(pdf_open_document_with_stream, stream.get());
}

mu::PdfDocument OpenPdfFile(const std::wstring& path) {
    const std::string utf8 = WideToUtf8(path);
    return mu::Own(pdf_open_document, utf8.c_str());
}

// Saves with the default write options, then renders the page at `index` from the written file.
pdftest::Picture Render(const mu::PdfDocument& document, const std::wstring& path, int index) {
    const std::string utf8 = WideToUtf8(path);
    mu::Call(pdf_save_document, document.get(), utf8.c_str(),
             static_cast<const pdf_write_options*>(nullptr));
    return pdftest::RenderPage(path, index);
}

std::string StreamText(pdf_obj* stream) {
    const mu::Buffer buffer = mu::Own(pdf_load_stream, stream);
    unsigned char* data = nullptr;
    // fz_buffer_storage returns the data pointer and size. The bytes are copied into the string
    // before the buffer is released when the scope ends.
    const size_t size = fz_buffer_storage(mu::Ctx(), buffer.get(), &data);
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> ContentTexts(pdf_obj* page) {
    pdf_obj* contents = mu::Call(pdf_dict_get, page, PDF_NAME(Contents));
    std::vector<std::string> texts;
    // /Contents may be a single stream or an array of streams. A page with neither gives an empty
    // vector.
    if (mu::Call(pdf_is_array, contents)) {
        for (int i = 0; i < mu::Call(pdf_array_len, contents); ++i)
            texts.push_back(StreamText(mu::Call(pdf_array_get, contents, i)));
    } else if (contents != nullptr) {
        texts.push_back(StreamText(contents));
    }
    return texts;
}

std::string ObjectText(pdf_obj* object) {
    const mu::Buffer buffer = PrintPdfObject(object);
    return mu::Call(fz_string_from_buffer, buffer.get());
}

// page is loaded through tools, so tools has to be constructed first.
OnePage::OnePage(const std::string& pdf) : tools(OpenPdf(pdf)), page(LoadPageTools(tools, 0)) {}

pdf_obj* OnePage::Resources() const {
    return mu::Call(pdf_dict_get, page.Object(), PDF_NAME(Resources));
}

pdf_obj* OnePage::PageFonts() const { return mu::Call(pdf_dict_getp, page.Object(), "Resources/Font"); }

int OnePage::ObjectCount() const { return mu::Call(pdf_xref_len, tools.document.get()); }

// Flushes first, so warnings queued before this point go to the previous callback. The previous
// callback and its user data are saved for the destructor.
WarningCatcher::WarningCatcher() {
    fz_context* ctx = mu::Ctx();
    fz_flush_warnings(ctx);
    previous = fz_warning_callback(ctx, &previousUser);
    fz_set_warning_callback(ctx, Collect, this);
}

WarningCatcher::~WarningCatcher() {
    fz_context* ctx = mu::Ctx();
    // Flushes before restoring, so warnings still pending land in this list rather than with the
    // previous callback.
    fz_flush_warnings(ctx);
    fz_set_warning_callback(ctx, previous, previousUser);
}

const std::vector<std::string>& WarningCatcher::Warnings() {
    // Flushes first, so any warning MuPDF still holds back reaches Collect before the list is
    // returned.
    fz_flush_warnings(mu::Ctx());
    return warnings;
}

void WarningCatcher::Collect(void* user, const char* message) {
    // user is the `this` registered in the constructor.
    static_cast<WarningCatcher*>(user)->warnings.push_back(message);
}

}  // namespace layertest
