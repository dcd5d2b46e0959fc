// Pages appended at constant cost must come out exactly as MuPDF's own graft makes them.

#include "pdf/ops/page_append.h"

#include <optional>

#include <gtest/gtest.h>

#include "app/text_util.h"

#include "pdf/mu/document.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

// A page tree two levels deep whose pages inherit /Resources, /MediaBox, /CropBox and /Rotate
// from their parents, and one page that overrides them and carries every box and /UserUnit.
const char kInheritingPdf[] = R"(%PDF-1.7
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 400 300]
  /Resources << /Font << /F1 9 0 R >> >> /Rotate 90 >> endobj
3 0 obj << /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [10 10 390 290] >> endobj
4 0 obj << /Type /Page /Parent 2 0 R /Contents 8 0 R /MediaBox [0 0 200 100] /CropBox [0 0 150 100]
  /BleedBox [0 0 200 100] /TrimBox [1 1 199 99] /ArtBox [2 2 198 98] /Rotate 180 /UserUnit 2
  /Resources << /Font << /F1 9 0 R >> >> /Thumb 8 0 R >> endobj
5 0 obj << /Type /Page /Parent 3 0 R /Contents 7 0 R >> endobj
6 0 obj << /Type /Page /Parent 3 0 R /Contents 8 0 R >> endobj
7 0 obj << /Length 34 >> stream
BT /F1 24 Tf 20 20 Td (one) Tj ET
endstream endobj
8 0 obj << /Length 34 >> stream
BT /F1 24 Tf 20 50 Td (two) Tj ET
endstream endobj
9 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj
trailer << /Root 1 0 R /Size 10 >>
%%EOF
)";

enum class Way { Graft, Append };

// Copies `pages` of each source (in order, sources sharing one map each) into a new document the
// one way or the other and returns the saved bytes.
std::string Copy(Way way, const std::vector<std::wstring>& sources, const std::vector<int>& pages,
                 const std::wstring& output) {
    const mu::PdfDocument target = mu::Own(pdf_create_document);
    std::optional<PageAppender> appender;
    if (way == Way::Append)
        appender.emplace(target);
    int written = 0;
    for (const std::wstring& path : sources) {
        const mu::Document document = mu::OpenDocument(path);
        const mu::PdfDocument source = mu::PdfView(document);
        SourceCopy copy(target);
        std::optional<IndexedPageTree> index;
        if (way == Way::Append)
            index.emplace(source);
        for (int page : pages) {
            if (way == Way::Graft)
                mu::Call(pdf_graft_mapped_page, copy.map.get(), written, source.get(), page);
            else
                appender->Append(copy, *index, page);
            ++written;
        }
    }
    const pdf_write_options options = pdf_default_write_options;
    mu::Call(pdf_save_document, target.get(), WideToUtf8(output).c_str(), &options);
    return ReadBytes(output);
}

TEST(PageAppend, WritesTheSameFileAsMuPdfsGraft) {
    TempFolder folder;
    const std::wstring inheriting = folder.File(L"inheriting.pdf");
    WriteText(inheriting, kInheritingPdf);
    const std::wstring shared = folder.File(L"shared.pdf");
    WriteSharedImagePdf(shared, 4);
    const std::wstring corners = folder.File(L"corners.pdf");
    WriteCornerPdf(corners, {SizedPage(300, 200), FixturePage{{0, 0, 595, 842}, 270, 60}, SizedPage(100, 500)});

    struct Case {
        const char* name;
        std::vector<std::wstring> sources;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {"inherited attributes and every copied key", {inheriting}, {0, 1, 2}},
        {"pages out of order and repeated", {corners}, {2, 0, 2, 1}},
        {"shared image through one map per source", {shared, corners, shared}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        const std::string grafted = Copy(Way::Graft, c.sources, c.pages, folder.File(L"graft.pdf"));
        const std::string appended = Copy(Way::Append, c.sources, c.pages, folder.File(L"append.pdf"));
        EXPECT_FALSE(grafted.empty()) << c.name;
        EXPECT_EQ(appended, grafted) << c.name;
    }
}

// Damaged trees are not indexed; pages are then found as MuPDF finds them.
TEST(PageAppend, ACyclicPageTreeIsLeftToMuPdf) {
    TempFolder folder;
    const std::wstring cyclic = folder.File(L"cyclic.pdf");
    WriteText(cyclic, R"(%PDF-1.7
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >> endobj
3 0 obj << /Type /Page /Parent 2 0 R >> endobj
4 0 obj << /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >> endobj
trailer << /Root 1 0 R /Size 5 >>
%%EOF
)");
    const mu::Document document = mu::OpenDocument(cyclic);
    const mu::PdfDocument source = mu::PdfView(document);
    const IndexedPageTree index(source);
    EXPECT_EQ(index.Page(0), mu::Call(pdf_lookup_page_obj, source.get(), 0));
}

TEST(PageAppend, RefusesATargetThatAlreadyHasPages) {
    TempFolder folder;
    const std::wstring corners = folder.File(L"corners.pdf");
    WriteCornerPdf(corners, {FixturePage()});
    const mu::Document document = mu::OpenDocument(corners);
    EXPECT_THROW(PageAppender{mu::PdfView(document)}, mu::Error);
}

}  // namespace
