// The check a written PDF passes before it is taken as a result: the pages it was saved with,
// under an honest page tree, every one loading, and the first, a middle and the last one running
// as cleanly as where they came from. Files written byte by byte, as a faulty save leaves them.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/pending_file.h"
#include "pdf/ops/written_pdf_check.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// Deflate data that does not inflate: what a page's content becomes when it is still encrypted,
// or encrypted with another key.
const char kGarbled[] = "\x8f\x13\x72\xa4\x55\x0e\xc1\x39\xdd\x02\x7b\x90\x61\xfe\x28\x4a";

std::string Stream(const std::string& data, bool deflated = false) {
    return std::string("<< ") + (deflated ? "/Filter /FlateDecode " : "") + "/Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `count` pages of 200 x 200 points after the catalogue and the root (objects 3, 4, ...), each
// with a content stream of its own; `garbled` pages (1-based) have content that does not inflate.
// `kids` and `claimed` replace the root's /Kids and /Count when given.
std::string Pages(int count, std::vector<int> garbled = {}, std::string kids = "", std::string claimed = "",
                  std::vector<std::string> more = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::vector<std::string> streams;
    std::string allKids;
    for (int page = 1; page <= count; ++page) {
        const int pageNumber = 2 + page;
        const int streamNumber = 2 + count + page;
        allKids += std::to_string(pageNumber) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Contents " +
                          std::to_string(streamNumber) + " 0 R >>");
        const bool broken = std::find(garbled.begin(), garbled.end(), page) != garbled.end();
        streams.push_back(broken ? Stream(std::string(kGarbled, sizeof kGarbled - 1), true)
                                 : Stream("0 0 1 rg 10 10 " + std::to_string(20 * page) + " 20 re f"));
    }
    objects[1] = "<< /Type /Pages /Kids [" + (kids.empty() ? allKids : kids) + "] /Count " +
                 (claimed.empty() ? std::to_string(count) : claimed) + " >>";
    objects.insert(objects.end(), streams.begin(), streams.end());
    objects.insert(objects.end(), more.begin(), more.end());
    return rawpdf::FileFromObjects(objects);
}

// The root's kids for `count` pages with page `replaced` (1-based) listed as object `by`.
std::string KidsReplacing(int count, int replaced, int by) {
    std::string kids;
    for (int page = 1; page <= count; ++page)
        kids += std::to_string(page == replaced ? by : 2 + page) + " 0 R ";
    return kids;
}

// A node that is its own parent, and a page under it that cannot be loaded (what it inherits
// never ends), drawing the content of page `contentOf` of `count`.
std::vector<std::string> UnloadablePage(int count, int contentOf) {
    const std::string node = std::to_string(3 + 2 * count);
    return {"<< /Type /Pages /Parent " + node + " 0 R /Kids [] /Count 0 >>",
            "<< /Type /Page /Parent " + node + " 0 R /Contents " + std::to_string(2 + count + contentOf) + " 0 R >>"};
}

// Three pages, the first drawing a chain of `links` forms, each drawing the next by a name of its
// own resources.
std::string FirstPageDrawingFormChain(int links) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources "
                                        "<< /XObject << /F 9 0 R >> >> /Contents 6 0 R >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R >>",
                                        Stream("/F Do"), Stream("0 0 1 rg 10 10 20 20 re f"),
                                        Stream("0 0 1 rg 10 10 40 20 re f")};
    for (int link = 0; link < links; ++link) {
        const bool last = link + 1 == links;
        const std::string content = last ? "0 0 1 rg 10 10 50 50 re f" : "/F Do";
        const std::string resources = last ? "" : " /Resources << /XObject << /F " + std::to_string(10 + link) + " 0 R >> >>";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200]" + resources + " /Length " +
                          std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return rawpdf::FileFromObjects(objects);
}

struct Case {
    const char* name;
    std::string written;  // the bytes the save left
    std::string source;   // the document that was saved, whose pages set the expectation
    bool accepted;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"SoundCopy", Pages(3), Pages(3), true},
    {"AsDamagedAsWhatWasSaved", Pages(3, {2}), Pages(3, {2}), true},
    {"FirstPageNoLongerDecodes", Pages(3, {1}), Pages(3), false},
    {"MiddlePageNoLongerDecodes", Pages(5, {3}), Pages(5), false},
    {"LastPageNoLongerDecodes", Pages(3, {3}), Pages(3), false},
    {"HoleInTheMiddleOfTheTree", Pages(3, {}, "3 0 R null 5 0 R"), Pages(3), false},
    {"TreeClaimsTwoBillionPages", Pages(3, {}, "", "2000000000"), Pages(3), false},
    {"TreeClaimsTooFew", Pages(3, {}, "", "2"), Pages(3), false},
    {"OnePageObjectTwiceInTheTree", Pages(3, {}, "3 0 R 3 0 R 5 0 R"), Pages(3), false},
    // Page 2 of 5 (no page whose content is run) inherits its box from a node that is its own
    // parent: it cannot be loaded.
    {"PageThatDoesNotLoad", Pages(5, {}, KidsReplacing(5, 2, 14), "", UnloadablePage(5, 2)), Pages(5), false},
    // One node over many pages, as MuPDF writes them: the check finds each page through a
    // regrouped tree, and a page is still found, loaded and inherits as it does in the file.
    {"ManyPagesUnderOneNode", Pages(300), Pages(300), true},
    {"PageThatDoesNotLoadAmongMany", Pages(300, {}, KidsReplacing(300, 77, 604), "", UnloadablePage(300, 77)),
     Pages(300), false},
    {"LastOfManyNoLongerDecodes", Pages(300, {300}), Pages(300), false},
    {"LostAPage", Pages(2), Pages(3), false},
    // A page the check runs is walked first, though the written file's opening does not walk it:
    // one that nests deeper than MuPDF is let run is refused, not run.
    {"RunPageWithinTheNestingLimit", FirstPageDrawingFormChain(20), Pages(3), true},
    {"RunPageNestsTooDeep", FirstPageDrawingFormChain(40), Pages(3), false},
};

class WrittenPdfCheck : public testing::TestWithParam<Case> {
protected:
    TempFolder folder;
};

TEST_P(WrittenPdfCheck, TakesOnlyWhatReadsAsItWasSaved) {
    const Case& c = GetParam();
    const std::wstring source = folder.File(L"source.pdf");
    WriteText(source, c.source);
    const mu::Document saved = mu::OpenDocument(source);
    const WrittenPdfExpectation expected = ExpectSamePages(mu::PdfView(saved));

    PendingFile file(folder.File(L"out.pdf"));
    mu::Call(fz_write_data, file.Output(), static_cast<const void*>(c.written.data()), c.written.size());
    if (c.accepted)
        EXPECT_NO_THROW(CheckWrittenPdf(file, expected));
    else
        EXPECT_THROW(CheckWrittenPdf(file, expected), mu::Error);
}

INSTANTIATE_TEST_SUITE_P(Files, WrittenPdfCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
