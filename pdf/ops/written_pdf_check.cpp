#include "pdf/ops/written_pdf_check.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"
#include "pdf/mu/page_tree.h"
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

[[noreturn]] void RefuseTree(const std::string& why) {
    throw mu::Error(FZ_ERROR_GENERIC, "the written page tree is wrong: " + why);
}

std::string Number(pdf_obj* object) { return std::to_string(mu::Call(pdf_to_num, object)); }

// The /Count of `node`, refused unless it is a page count (at most INT32_MAX, so sums of a node's
// kids stay in range).
int64_t CountOf(pdf_obj* node) {
    pdf_obj* count = mu::Call(pdf_dict_get, node, PDF_NAME(Count));
    const int64_t value = mu::Call(pdf_to_int64, count);
    if (!mu::Call(pdf_is_int, count) || value < 0 || value > INT32_MAX)
        RefuseTree("node " + Number(node) + " has no page count");
    return value;
}

}  // namespace

void CheckWrittenPageTree(pdf_document* written, const std::function<void(pdf_obj* page)>& eachPage) {
    pdf_obj* root = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, written), "Root/Pages");
    if (!mu::Call(pdf_is_indirect, root) || !mu::Call(pdf_is_dict, root))
        RefuseTree("its root is not an object of its own");
    std::unordered_set<int> listed{mu::Call(pdf_to_num, root)};
    std::vector<pdf_obj*> pending{root};
    while (!pending.empty()) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        const int number = mu::Call(pdf_to_num, node);
        pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
        const int length = mu::Call(pdf_array_len, kids);
        int64_t pages = 0;
        for (int i = 0; i < length; ++i) {
            pdf_obj* kid = mu::Call(pdf_array_get, kids, i);
            if (!mu::Call(pdf_is_indirect, kid) || !mu::Call(pdf_is_dict, kid))
                RefuseTree("node " + Number(node) + " lists a kid that is no object of its own");
            if (!listed.insert(mu::Call(pdf_to_num, kid)).second)
                RefuseTree("object " + Number(kid) + " is listed twice");
            pdf_obj* parent = mu::Call(pdf_dict_get, kid, PDF_NAME(Parent));
            if (!mu::Call(pdf_is_indirect, parent) || mu::Call(pdf_to_num, parent) != number)
                RefuseTree("object " + Number(kid) + " does not name node " + Number(node) +
                           ", which lists it, as its /Parent");
            if (mu::IsPageTreeBranch(kid)) {
                pages += CountOf(kid);
                pending.push_back(kid);
            } else {
                ++pages;
                if (eachPage)
                    eachPage(kid);
            }
        }
        const int64_t counted = CountOf(node);
        if (counted != pages)
            RefuseTree("node " + Number(node) + " counts " + std::to_string(counted) + " pages, its kids hold " +
                       std::to_string(pages));
    }
}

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
    // Within the bounds of what MuPDF can run, whether or not the document's opening walked it.
    if (pdf_page* pdfPage = mu::Call(pdf_page_from_fz_page, page.get()))
        mu::CheckPageDrawnContent(pdfPage->obj);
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
    // A tree that links up lists the pages MuPDF finds: each is checked as it is listed, rather
    // than looked up again by its number.
    CheckWrittenPageTree(pdf, [](pdf_obj* page) { mu::CheckPageLoadDepth(page); });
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
