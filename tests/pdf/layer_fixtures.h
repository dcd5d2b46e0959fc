#pragma once
// Small PDFs for the object-level layer tests, written as PDF text so a reader sees exactly
// what each test feeds in: object 1 is the catalogue, 2 the page tree, 3 the first page.

#include <string>
#include <vector>

#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/layer/pdf_page_tools.h"
#include "pdf_test_support.h"

namespace layertest {

// "<<dict /Length n>>stream ... endstream" for an object body.
std::string StreamObject(const std::string& dict, const std::string& data);
// A complete PDF (header, numbered objects, cross-reference table, trailer) from object bodies;
// object i + 1 is objects[i]. `trailerEntries` go into the trailer next to /Size and /Root.
std::string PdfText(const std::vector<std::string>& objects, const std::string& trailerEntries = "");
// One page: page tree entries `pagesEntries` (e.g. inherited /Resources), page entries
// `pageEntries` (after /Type /Page /Parent 2 0 R), objects 4, 5 ... from `more`.
std::string OnePagePdf(const std::string& pageEntries, const std::vector<std::string>& more = {},
                       const std::string& pagesEntries = "");
// `count` pages of 595 x 842 with the media box widths 100, 200, 300 ... so they can be told
// apart after reordering.
std::string PagesPdf(int count);

mu::PdfDocument OpenPdf(const std::string& bytes);
// Opens a PDF file.
mu::PdfDocument OpenPdfFile(const std::wstring& path);
// Writes the document as it is (MuPDF's default options) and renders page `index`.
pdftest::Picture Render(const mu::PdfDocument& document, const std::wstring& path, int index = 0);
// The decoded bytes of a stream object.
std::string StreamText(pdf_obj* stream);
// The page's /Contents as a list of decoded stream texts (a single stream gives one).
std::vector<std::string> ContentTexts(pdf_obj* page);
// The object printed compactly.
std::string ObjectText(pdf_obj* object);

// A document opened from PDF text and its first page as tools.
struct OnePage {
    explicit OnePage(const std::string& pdf);
    // The page's own /Resources (borrowed), null when it has none.
    pdf_obj* Resources() const;
    // Its /Resources /Font, null when missing.
    pdf_obj* PageFonts() const;
    int ObjectCount() const;
    PdfDocTools tools;
    PdfPageTools page;
};

// Collects MuPDF's warnings on this thread while it lives (repeats are reported, not folded).
class WarningCatcher {
public:
    WarningCatcher();
    ~WarningCatcher();
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;
    // The warnings so far.
    const std::vector<std::string>& Warnings();

private:
    static void Collect(void* user, const char* message);
    fz_warning_cb* previous = nullptr;
    void* previousUser = nullptr;
    std::vector<std::string> warnings;
};

}  // namespace layertest
