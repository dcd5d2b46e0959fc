#pragma once
// Whether a PDF that was just written is a result or a failure. A page count alone passes a copy
// whose pages all come out blank (content that no longer decrypts), a page tree that still
// claims two billion pages, and a page in the middle that no longer loads. Calling thread only.

#include <functional>
#include <vector>

#include "pdf/mu/handles.h"

class PendingFile;

// What a written PDF must show.
struct WrittenPdfExpectation {
    int pageCount = 0;
    // Errors and warnings MuPDF may meet running each page of SampledPages(pageCount), in that
    // order: those the same pages met where they came from.
    std::vector<int> allowedErrors;
};

// The pages whose content is run to check a written file: the first, a middle and the last one.
std::vector<int> SampledPages(int pageCount);

// Counts MuPDF's warnings and the errors it reports and recovers from while it lives (on this
// thread's context); they still reach the log.
class MuPdfTrouble {
public:
    MuPdfTrouble();
    ~MuPdfTrouble();
    MuPdfTrouble(const MuPdfTrouble&) = delete;
    MuPdfTrouble& operator=(const MuPdfTrouble&) = delete;

    int Count();

private:
    static void CountWarning(void* self, const char* message);
    static void CountError(void* self, const char* message);

    int count = 0;
    fz_warning_cb* previousWarning = nullptr;
    void* previousWarningUser = nullptr;
    fz_error_cb* previousError = nullptr;
    void* previousErrorUser = nullptr;
};

// Errors and warnings MuPDF meets running page `index` (annotations included) through a device
// that only measures; a run that gives up counts as one more. Throws mu::Error when the page
// does not load or what it draws goes past the content walk's bounds (CheckPageDrawnContent):
// the page is walked before it runs, as its document may have been opened without the walk.
int PageRunErrors(const mu::Document& document, int index);

// The expectation for a file written from `document` as it is now: its pages (mu::CountPages)
// and what its sampled pages meet when run. Throws mu::Error.
WrittenPdfExpectation ExpectSamePages(const mu::PdfDocument& document);

// Throws mu::Error naming what is wrong unless the page tree of `written` links up: every kid a
// node lists names that node as its /Parent, every node's /Count is what its kids hold (a node
// its own /Count, a page one), and no node or page is listed twice. A kid is a node or a page as
// MuPDF's page lookup takes it. Read with a list of its own, however deep the tree. Calls
// `eachPage` (when given) for each page as it is met, before the whole tree is known to link up.
void CheckWrittenPageTree(pdf_document* written, const std::function<void(pdf_obj* page)>& eachPage = {});

// Throws mu::Error unless `written` is a PDF with an honest, linked-up page tree of `expected.pageCount`
// pages that all load, whose sampled pages run with no more errors than allowed. Regroups the
// page tree of `written` in memory (NarrowPageTree): drop it after the check.
void CheckWrittenDocument(const mu::Document& written, const WrittenPdfExpectation& expected);

// Writes `document` into `file` with `options` and checks what was written against the document
// (see SavePdf); a dishonest page tree is rebuilt first (MakePageTreeHonest), and streams of no
// data get some when they are written with AES (FillEmptyStreamsForAes). An encrypted output is
// opened with the options' user password. The file is not committed. Throws mu::Error
// or std::system_error.
void WriteCheckedPdf(const mu::PdfDocument& document, PendingFile& file, const pdf_write_options& options);
