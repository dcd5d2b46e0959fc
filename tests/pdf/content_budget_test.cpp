// A page whose content decodes to more than its budget is damaged: one large stream named
// hundreds of times in /Contents, or one stream that inflates a thousandfold. Every operation
// that reads page content fails on it quickly, writes nothing and leaves nothing behind.

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string_view>

#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_images.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// `bytes` of content (a comment line of blanks, what a reader skips fastest), then `tail` on a
// line of its own, deflated piece by piece, so the test never holds the inflated data.
std::string DeflatedBlankContent(size_t bytes, const std::string& tail = "") {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::string in(1 << 20, ' ');
    in[0] = '%';
    std::string out;
    const auto feed = [&](std::string& data, size_t length, int flush) {
        char buffer[1 << 16];
        z.next_in = reinterpret_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(length);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (size_t done = 0; done < bytes;) {
        const size_t length = std::min(in.size(), bytes - done);
        feed(in, length, Z_NO_FLUSH);
        done += length;
        in[0] = ' ';
    }
    std::string last = "\n" + tail;
    feed(last, last.size(), Z_FINISH);
    deflateEnd(&z);
    return out;
}

// One page whose /Contents names the stream `data` `times` times.
std::string PageNamingOneStream(const std::string& data, int times) {
    std::string contents;
    for (int i = 0; i < times; ++i)
        contents += "4 0 R ";
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [" + contents + "] >>",
         "<< /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"});
}

constexpr size_t kMiB = size_t{1} << 20;

struct ContentCase {
    const char* name;
    std::function<std::string()> file;
};

const ContentCase kContents[] = {
    {"OneMegabyteStreamNamed300Times", [] { return PageNamingOneStream(DeflatedBlankContent(kMiB), 300); }},
    {"OneStreamInflatingTo300Megabytes", [] { return PageNamingOneStream(DeflatedBlankContent(300 * kMiB), 1); }},
};

void PrintTo(const ContentCase& row, std::ostream* os) { *os << row.name; }

// The operations that read page content (merging and splitting copy it as it is).
std::vector<OperationCase> ContentReadingOperations() { return HostileOperationsExcept({"Merge", "Split"}); }

class ContentOverBudget : public testing::TestWithParam<std::tuple<ContentCase, OperationCase>> {};

TEST_P(ContentOverBudget, FailsQuicklyWithNothingWritten) {
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, std::get<0>(GetParam()).file());
    WriteSeal(folder);
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentOverBudget,
                         testing::Combine(testing::ValuesIn(kContents), testing::ValuesIn(ContentReadingOperations())),
                         JoinedNames());

// A page whose content draws the form named `name` (as written) `times` times, the form's content
// being `data` (deflated).
std::string PageDrawingForm(const std::string& data, int times, const std::string& name = "X") {
    std::string content;
    for (int i = 0; i < times; ++i)
        content += "/" + name + " Do ";
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /" + name +
             " 5 0 R >> >> /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Filter /FlateDecode /Length " +
             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"});
}

// `annotations` annotations on one page whose appearances are all the one stream `data`.
std::string AnnotationsSharingAppearance(const std::string& data, int annotations) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Filter /FlateDecode /Length " +
            std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"};
    std::string annots;
    for (int i = 0; i < annotations; ++i) {
        objects.push_back("<< /Type /Annot /Subtype /Square /Rect [10 10 20 20] /AP << /N 4 0 R >> >>");
        annots += std::to_string(objects.size()) + " 0 R ";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>";
    return rawpdf::FileFromObjects(objects);
}

// `pages` pages that each draw the form of `data` `times` times; all share one content stream
// and one resources dictionary.
std::string PagesDrawingOneForm(const std::string& data, int times, int pages) {
    std::string content;
    for (int i = 0; i < times; ++i)
        content += "/X Do ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /XObject << /X 5 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Filter /FlateDecode /Length " +
            std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R /Contents 3 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return rawpdf::FileFromObjects(objects);
}

// A page holding an inline image of `width` x `height` grey pixels, with a few bytes of data.
// Its keywords and the key of its width are written as `begin`, `data` and `widthKey`.
std::string PageWithInlineImage(int width, int height, const std::string& begin = "BI", const std::string& data = "ID",
                                const std::string& widthKey = "W") {
    const std::string content = "q 100 0 0 100 50 50 cm " + begin + " /" + widthKey + " " + std::to_string(width) +
                                " /H " + std::to_string(height) + " /BPC 8 /CS /G " + data +
                                " \x80\x80\x80\x80 EI Q";
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// What a page draws beyond its own content, and what pages draw together, counted at each use.
const ContentCase kDrawnContents[] = {
    {"FormOf100MegabytesDrawnThreeTimes", [] { return PageDrawingForm(DeflatedBlankContent(100 * kMiB), 3); }},
    // Names as MuPDF's lexer reads them: cut at 127 bytes, #00 left as written.
    {"FormOf20MegabytesDrawn20TimesUnderA200ByteName",
     [] { return PageDrawingForm(DeflatedBlankContent(20 * kMiB), 20, std::string(200, 'N')); }},
    {"FormOf20MegabytesDrawn20TimesUnderANameWithAnEscapedNul",
     [] { return PageDrawingForm(DeflatedBlankContent(20 * kMiB), 20, "X#00Y"); }},
    {"ThreeAnnotationsSharingAnAppearanceOf100Megabytes",
     [] { return AnnotationsSharingAppearance(DeflatedBlankContent(100 * kMiB), 3); }},
    {"NinePagesDrawing250MegabytesOfOneForm",
     [] { return PagesDrawingOneForm(DeflatedBlankContent(25 * kMiB), 10, 9); }},
    {"InlineImageOf30000By30000", [] { return PageWithInlineImage(30000, 30000); }},
    // Keywords and names as MuPDF's lexer reads them: #xx is the byte xx.
    {"InlineImageOf30000By30000WithEscapedKeywords",
     [] { return PageWithInlineImage(30000, 30000, "B#49", "#49D", "W#69dth"); }},
    // BI after a delimiter, and BI as the first bytes of the second 64 KB read of the content.
    {"InlineImageOf30000By30000AfterAnArray", [] { return PageWithInlineImage(30000, 30000, "[]BI"); }},
    {"InlineImageOf30000By30000AtTheStartOfARead",
     [] { return PageWithInlineImage(30000, 30000, std::string(65536 - 23, ' ') + "BI"); }},
};

// The operations that run no page's content (they copy pages, add to them, place them on sheets
// or take the pictures out): the written file's check runs a few pages.
bool RunsNoPageContent(const OperationCase& row) {
    for (const std::string_view name :
         {"Merge", "Split", "Encrypt", "Decrypt", "PageNumbers", "SeveralPerSheet", "ExportImages"})
        if (name == row.name)
            return true;
    return false;
}

// Every operation that reads a PDF, those that run no page's content left out or kept alone:
// those that save one, pages to images and image export.
std::vector<OperationCase> EveryOperation(bool runningNone) {
    std::vector<OperationCase> rows = SavingAndDrawingOperations();
    rows.push_back({"ExportImages", [](auto& in, auto& folder) {
                        return PdfExportImages(in, folder.Path()).status != ExportStatus::Failed;
                    }});
    std::erase_if(rows, [runningNone](const OperationCase& row) { return RunsNoPageContent(row) != runningNone; });
    return rows;
}

class DrawnContentOverBudget : public testing::TestWithParam<std::tuple<ContentCase, OperationCase>> {};

TEST_P(DrawnContentOverBudget, FailsQuicklyWithNothingWritten) {
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, std::get<0>(GetParam()).file());
    WriteSeal(folder);
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawnContentOverBudget,
                         testing::Combine(testing::ValuesIn(kDrawnContents), testing::ValuesIn(EveryOperation(false))),
                         JoinedNames());

// Whether every page of the PDF at `path` draws within the page budget, as a run of it is walked.
bool EachPageWithinBudget(const std::wstring& path) {
    const mu::Document document = mu::OpenDocumentWithoutContentWalk(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    const int pages = mu::CountPages(document);
    for (int page = 0; page < pages; ++page) {
        try {
            mu::CheckPageDrawnContent(mu::Call(pdf_lookup_page_obj, pdf.get(), page));
        } catch (const mu::Error&) {
            return false;
        }
    }
    return true;
}

class DrawnContentOfPagesNotRun : public testing::TestWithParam<std::tuple<ContentCase, OperationCase>> {};

// An operation that runs no page's content runs none but the few the written file's check runs,
// so what the document draws as a whole costs nothing: pages that each draw within the budget
// are written, and a written page over it (the check runs it) fails the operation with nothing
// written.
TEST_P(DrawnContentOfPagesNotRun, WritesPagesWithinTheBudgetAndNoPageOverIt) {
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, std::get<0>(GetParam()).file());
    const std::vector<std::wstring> before = folder.List();
    bool succeeded = false;
    const CallCost cost = MeasureCall([&] { succeeded = std::get<1>(GetParam()).run(input, folder); });
    ExpectWithinBounds(cost);
    // Sheets draw several pages each, so only a page written on its own keeps within the budget
    // of its page.
    if (EachPageWithinBudget(input) && std::string_view(std::get<1>(GetParam()).name) != "SeveralPerSheet") {
        EXPECT_TRUE(succeeded) << "no page that is not run is paid for";
    }
    if (!succeeded) {
        EXPECT_EQ(folder.List(), before) << "nothing written, nothing left behind";
        return;
    }
    for (const std::wstring& name : folder.List()) {
        if (name == L"content.pdf" || !name.ends_with(L".pdf"))
            continue;
        SCOPED_TRACE(WideToUtf8(name));
        // Encrypted with "pw" by the encryption row; the page budget is read as the check reads it.
        const mu::Document written = mu::OpenDocumentWithoutContentWalk(folder.File(name), "pw");
        const mu::PdfDocument pdf = mu::PdfView(written);
        const int pages = mu::CountPages(written);
        EXPECT_GT(pages, 0);
        for (int page = 0; page < pages; ++page)
            EXPECT_NO_THROW(mu::CheckPageDrawnContent(mu::Call(pdf_lookup_page_obj, pdf.get(), page)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawnContentOfPagesNotRun,
                         testing::Combine(testing::ValuesIn(kDrawnContents), testing::ValuesIn(EveryOperation(true))),
                         JoinedNames());

// A page that draws the first of `members` forms of `megabytes` MB each, which draw each other in
// a cycle, each the next one once (the last the first).
std::string PageDrawingACycleOfForms(int members, size_t megabytes) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X0 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length 6 >>\nstream\n/X0 Do\nendstream"};
    const std::string blank = DeflatedBlankContent(megabytes * kMiB, "/Next Do");
    for (int i = 0; i < members; ++i) {
        const int next = 5 + (i + 1) % members;
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /Next " +
                          std::to_string(next) + " 0 R >> >> /Filter /FlateDecode /Length " +
                          std::to_string(blank.size()) + " >>\nstream\n" + blank + "\nendstream");
    }
    return rawpdf::FileFromObjects(objects);
}

struct CycleCase {
    const char* name;
    int members;
    size_t megabytes;
    bool refused;  // over the page budget when each path through the cycle is counted
};

void PrintTo(const CycleCase& row, std::ostream* os) { *os << row.name; }

// MuPDF stops where content draws itself again, so a path through a cycle draws each member once;
// the walk counts every path it could take from where the cycle is entered.
const CycleCase kCycles[] = {
    {"TwoFormsOf70MegabytesCountedTwice", 2, 70, true},      // 140 MB read, 280 MB counted
    {"ThreeFormsOf30MegabytesCountedThrice", 3, 30, true},   // 90 MB read, 270 MB counted
    {"TwoFormsOf60MegabytesWithinTheBudget", 2, 60, false},  // 120 MB read, 240 MB counted
};

class FormsDrawingEachOther : public testing::TestWithParam<CycleCase> {};

TEST_P(FormsDrawingEachOther, AreCountedForEveryPathThroughTheCycle) {
    const CycleCase& row = GetParam();
    TempFolder folder;
    const std::wstring input = folder.File(L"cycle.pdf");
    WriteText(input, PageDrawingACycleOfForms(row.members, row.megabytes));
    // Opening a document reads what its pages draw.
    const auto openAndCheck = [&] { mu::CheckDrawnContent(mu::PdfView(mu::OpenDocument(input)).get(), mu::DrawnPictures::Checked); };
    if (!row.refused) {
        EXPECT_NO_THROW(openAndCheck());
        return;
    }
    try {
        openAndCheck();
        ADD_FAILURE() << "the cycle was taken within the budget";
    } catch (const mu::Error& error) {
        EXPECT_NE(std::string(error.what()).find("page content decodes to more than its budget"), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cycles, FormsDrawingEachOther, testing::ValuesIn(kCycles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawnContentWithinBudget, ManyPagesDrawingOneFormManyTimesWork) {
    // 40 pages drawing a form of a megabyte five times each: 200 MB all told, under both budgets.
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, PagesDrawingOneForm(DeflatedBlankContent(kMiB), 5, 40));
    EXPECT_TRUE(PdfRotatePages(input, folder.File(L"out.pdf"), 1));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 40);
}

TEST(DrawnContentWithinBudget, AType3FontIsCountedOnceForEachContentThatShowsIt) {
    // A page that shows a font 2,000 times, whose glyph is 200 KB of content: read once when the
    // font loads, not 400 MB.
    const std::string glyph = "1000 0 d0 " + std::string(200 * 1024, ' ') + "0 0 1000 1000 re f";
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += "BT /T 10 Tf 20 20 Td (A) Tj ET ";
    const std::string file = rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /T 5 0 R >> >> "
         "/Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /g 6 0 R >> /Encoding << /Type /Encoding /Differences [65 /g] >> /FirstChar 65 "
         "/LastChar 65 /Widths [1000] >>",
         "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"});
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, file);
    EXPECT_TRUE(PdfCompress(input, folder.File(L"out.pdf")));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 1);
}

TEST(DrawnContentWithinBudget, AnInlineImageWithinThePictureBudgetDraws) {
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, PageWithInlineImage(2, 2));
    EXPECT_TRUE(PdfRotatePages(input, folder.File(L"out.pdf"), 1));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 1);
}

// A page's content read as one stream for a purpose of its own (balancing its q and Q) is read
// within the same budget: past it the stream ends early and the reader is told.
struct StreamedContentCase {
    const char* name;
    std::function<std::string()> file;
    size_t decoded;  // what the content decodes to whole
};

void PrintTo(const StreamedContentCase& row, std::ostream* os) { *os << row.name; }

const StreamedContentCase kStreamedContents[] = {
    {"OneMegabyteStreamNamed300Times", [] { return PageNamingOneStream(DeflatedBlankContent(kMiB), 300); }, 300 * kMiB},
    {"OneStreamInflatingTo300Megabytes", [] { return PageNamingOneStream(DeflatedBlankContent(300 * kMiB), 1); },
     300 * kMiB},
    {"OneMegabyteStreamNamed64Times", [] { return PageNamingOneStream(DeflatedBlankContent(kMiB), 64); }, 64 * kMiB},
};

class StreamedContent : public testing::TestWithParam<StreamedContentCase> {};

TEST_P(StreamedContent, IsReadWithinThePageBudget) {
    const StreamedContentCase& row = GetParam();
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, row.file());
    const mu::Document document = mu::OpenDocumentWithoutContentWalk(input);
    const mu::PdfDocument pdf = mu::PdfView(document);
    pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf.get(), 0);
    const mu::PageContentWithin content(pdf.get(), mu::Call(pdf_dict_get, page, PDF_NAME(Contents)));
    size_t read = 0;
    std::string chunk(1 << 16, '\0');
    while (const size_t length = mu::Call(fz_read, content.Get().get(),
                                          reinterpret_cast<unsigned char*>(chunk.data()), chunk.size()))
        read += length;
    const bool over = row.decoded > mu::kPageContentBudget;
    if (over) {
        EXPECT_LE(read, mu::kPageContentBudget);
        EXPECT_THROW(content.ThrowIfOverBudget(), mu::Error);
    } else {
        // Streams of an array are read with a separator between them.
        EXPECT_GE(read, row.decoded);
        EXPECT_NO_THROW(content.ThrowIfOverBudget());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamedContent, testing::ValuesIn(kStreamedContents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentWithinBudget, IsReadWhole) {
    // A page of 64 MB of content, under the budget, still draws.
    TempFolder folder;
    const std::wstring input = folder.File(L"content.pdf");
    WriteText(input, PageNamingOneStream(DeflatedBlankContent(kMiB), 64));
    EXPECT_TRUE(PdfRotatePages(input, folder.File(L"out.pdf"), 1));
    EXPECT_EQ(PageCount(folder.File(L"out.pdf")), 1);
}

}  // namespace
