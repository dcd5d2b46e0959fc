#include "pdf/ops/written_pdf_check.h"

#include <cstring>
#include <string>

#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"
#include "pdf/ops/empty_streams.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/pending_file.h"

namespace {

// A copy of write options that forgets its passwords when it goes.
struct ScrubbedOptions {
    pdf_write_options value;
    explicit ScrubbedOptions(const pdf_write_options& options) : value(options) {}
    ScrubbedOptions(const ScrubbedOptions&) = delete;
    ScrubbedOptions& operator=(const ScrubbedOptions&) = delete;
    ~ScrubbedOptions() { explicit_bzero(&value, sizeof value); }
};

// The password that opens a file written with `options`: the new user password when they
// encrypt anew; none when they keep an encryption (the inputs open with the empty one) or write
// none.
const char* PasswordOf(const pdf_write_options& options) {
    const bool encryptsAnew = options.do_encrypt != PDF_ENCRYPT_KEEP && options.do_encrypt != PDF_ENCRYPT_NONE;
    return encryptsAnew ? options.upwd_utf8 : nullptr;
}

}  // namespace

std::vector<int> SampledPages(int pageCount) {
    std::vector<int> pages;
    for (int page : {0, pageCount / 2, pageCount - 1})
        if (page >= 0 && (pages.empty() || pages.back() != page))
            pages.push_back(page);
    return pages;
}

MuPdfTrouble::MuPdfTrouble() {
    fz_context* ctx = mu::Ctx();
    // A warning already buffered would be printed, and counted, on the next new one.
    fz_flush_warnings(ctx);
    previousWarning = fz_warning_callback(ctx, &previousWarningUser);
    previousError = fz_error_callback(ctx, &previousErrorUser);
    fz_set_warning_callback(ctx, CountWarning, this);
    fz_set_error_callback(ctx, CountError, this);
}

MuPdfTrouble::~MuPdfTrouble() {
    fz_context* ctx = mu::Ctx();
    fz_flush_warnings(ctx);
    fz_set_warning_callback(ctx, previousWarning, previousWarningUser);
    fz_set_error_callback(ctx, previousError, previousErrorUser);
}

int MuPdfTrouble::Count() {
    // Repeats of one warning are only told when another comes or they are flushed.
    fz_flush_warnings(mu::Ctx());
    return count;
}

void MuPdfTrouble::CountWarning(void* self, const char* message) {
    auto* trouble = static_cast<MuPdfTrouble*>(self);
    ++trouble->count;
    if (trouble->previousWarning != nullptr)
        trouble->previousWarning(trouble->previousWarningUser, message);
}

void MuPdfTrouble::CountError(void* self, const char* message) {
    auto* trouble = static_cast<MuPdfTrouble*>(self);
    ++trouble->count;
    if (trouble->previousError != nullptr)
        trouble->previousError(trouble->previousErrorUser, message);
}

int PageRunErrors(const mu::Document& document, int index) {
    const mu::Page page = mu::LoadPage(document, index);
    MuPdfTrouble trouble;
    fz_rect bounds = fz_empty_rect;
    fz_cookie cookie{};
    int gaveUp = 0;
    try {
        const mu::Device device = mu::Own(fz_new_bbox_device, &bounds);
        mu::Call(fz_run_page, page.get(), device.get(), fz_identity, &cookie);
        mu::Call(fz_close_device, device.get());
    } catch (const mu::Error& error) {
        if (error.Code() == FZ_ERROR_MEMORY)
            throw;
        gaveUp = 1;
    }
    return trouble.Count() + cookie.errors + gaveUp;
}

WrittenPdfExpectation ExpectSamePages(const mu::PdfDocument& document) {
    const mu::Document shown = mu::Document::Keep(&document.get()->super);
    WrittenPdfExpectation expected;
    expected.pageCount = mu::CountPages(shown);
    for (int page : SampledPages(expected.pageCount))
        expected.allowedErrors.push_back(PageRunErrors(shown, page));
    return expected;
}

void CheckWrittenDocument(const mu::Document& written, const WrittenPdfExpectation& expected) {
    pdf_document* pdf = mu::Call(pdf_specifics, written.get());
    if (pdf == nullptr)
        throw mu::Error(FZ_ERROR_GENERIC, "the written file is no PDF");
    const PageTreeWalk tree = WalkPageTree(pdf);
    if (!tree.honest)
        throw mu::Error(FZ_ERROR_GENERIC, "the written page tree does not hold what it claims");
    if (tree.pages != expected.pageCount)
        throw mu::Error(FZ_ERROR_GENERIC, "the written document lost pages");
    // Page by page through MuPDF's own lookup: its page-tree map (pdf_load_page_tree) leaks a
    // reference to every page loaded while it is held in 1.21. Narrowed first, so that finding
    // each page costs a few steps rather than one for every page before it.
    NarrowPageTree(pdf);
    for (int index = 0; index < tree.pages; ++index) {
        mu::CheckPageLoadDepth(pdf, index);
        try {
            mu::RefuseOversizedPage(mu::Own(fz_load_page, written.get(), index).get());
        } catch (const mu::Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
            throw mu::Error(FZ_ERROR_GENERIC, "written page " + std::to_string(index + 1) + " does not load");
        }
    }
    const std::vector<int> sampled = SampledPages(tree.pages);
    for (size_t i = 0; i < sampled.size(); ++i) {
        const int allowed = i < expected.allowedErrors.size() ? expected.allowedErrors[i] : 0;
        if (PageRunErrors(written, sampled[i]) > allowed)
            throw mu::Error(FZ_ERROR_GENERIC,
                            "written page " + std::to_string(sampled[i] + 1) + " does not read as it was saved");
    }
}

void WriteCheckedPdf(const mu::PdfDocument& document, PendingFile& file, const pdf_write_options& options) {
    MakePageTreeHonest(document);
    // Taken before the write: collecting garbage and cleaning rewrite the document in memory.
    const WrittenPdfExpectation expected = ExpectSamePages(document);
    ScrubbedOptions written(options);
    FillEmptyStreamsForAes(document, written.value);
    mu::CheckSaveDepth(document.get(), written.value);
    mu::Call(pdf_write_document, document.get(), file.Output(), &written.value);
    CheckWrittenPdf(file, expected, PasswordOf(written.value));
}
