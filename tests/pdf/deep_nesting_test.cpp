// Pages whose content is a chain of form XObjects, each drawing the next: a few kilobytes that
// MuPDF 1.21 cannot follow (a hundred levels corrupt its heap while cleaning, a hundred thousand
// overflow the stack while loading the page). Every operation either gives a correct output or
// fails and writes nothing; never a crash. A chain of a depth real documents have still works.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "app/text_util.h"
#include "operation_suites.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

const char kPassword[] = "chain";

// One 200 x 200 page with a red square that draws form 1; form k draws form k + 1, the last one
// a blue square. Every form has resources of its own naming the next.
std::string FormChainPdf(int forms) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X 5 0 R >> >> "
        "/Contents 4 0 R >>",
    };
    const std::string page = "1 0 0 rg 10 10 40 40 re f /X Do";
    objects.push_back("<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream");
    for (int k = 0; k < forms; ++k) {
        const int number = 5 + k;
        const bool last = k == forms - 1;
        const std::string content = last ? "0 0 1 rg 100 100 60 60 re f" : "/X Do";
        const std::string resources =
            last ? "<< >>" : "<< /XObject << /X " + std::to_string(number + 1) + " 0 R >> >>";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources +
                          " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return rawpdf::FileFromObjects(objects);
}

struct Chain {
    const char* name;
    int forms;
    bool mustWork;  // as deep as real documents nest
};

const Chain kChains[] = {
    {"Forms20", 20, true},
    {"Forms150", 150, false},
    {"Forms1000", 1000, false},
    {"Forms20000", 20000, false},
    {"Forms100000", 100000, false},
};

void PrintTo(const Chain& row, std::ostream* os) { *os << row.name; }

Outputs Exported(const ExportResult& result) {
    if (result.status == ExportStatus::Failed)
        return std::nullopt;
    std::vector<std::wstring> files;
    if (result.status == ExportStatus::Written)
        for (const std::wstring& name : ListFolder(result.folder))
            files.push_back(result.folder + L"/" + name);
    return files;
}

const WorkOperation kOperations[] = {
    {"Compress", RunCompress},
    {"AddImage",
     [](const Work& w) {
         return One(PdfInsertImages(w.input, {{w.picture, 1, 150, 10, 20, 20}}, w.Output()), w.Output());
     }},
    {"PageNumbers", RunPageNumbers},
    {"RemoveWatermark", RunRemoveWatermark},
    {"Rotate", [](const Work& w) { return One(PdfRotatePages(w.input, w.Output(), 2), w.Output()); }},
    {"Crop",
     [](const Work& w) {
         const CropRect rect{0, 0, 190, 190};
         return One(PdfCropPages(w.input, w.Output(), &rect), w.Output());
     }},
    {"Organize",
     [](const Work& w) { return One(PdfOrganizePages(w.Output(), {w.input}, {PageRecord()}), w.Output()); }},
    {"Merge", RunMergeWithPlain},
    {"SeveralPerSheet", [](const Work& w) { return RunSeveralPerSheet(w, 2, 1); }},
    {"Split", [](const Work& w) { return RunSplit(w, {{1, 1, false}}); }},
    {"Encrypt", [](const Work& w) { return RunEncrypt(w, kPassword); }, kPassword},
    {"Decrypt", RunDecrypt},
    {"RenderPages",
     [](const Work& w) -> Outputs {
         PageRenderOptions options;
         options.outDir = w.out + L"/pictures";
         const std::vector<std::wstring> pictures = PdfRenderPagesToPng(w.input, options);
         if (pictures.empty())
             return std::nullopt;
         return pictures;
     }},
    {"ExportPages", [](const Work& w) { return Exported(PdfExportPagesAsImages(w.input, w.out)); }},
    {"ExportImages", [](const Work& w) { return Exported(PdfExportImages(w.input, w.out)); }},
    {"PageCount",
     [](const Work& w) -> Outputs {
         if (PdfGetPageCount(w.input) != 1)
             return std::nullopt;
         return std::vector<std::wstring>{};
     }},
};

// Files anywhere below `folder` (a folder a failed render made first, empty, does not count).
std::vector<std::string> FilesUnder(const std::wstring& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WideToUtf8(folder)))
        if (!entry.is_directory())
            files.push_back(entry.path().string());
    return files;
}

bool IsPdf(const std::wstring& path) { return path.size() > 4 && path.substr(path.size() - 4) == L".pdf"; }

// The first page of a written PDF (opened with `password` when it has one), or a picture.
Picture FirstPicture(const std::wstring& path, const std::string& password) {
    return IsPdf(path) ? RenderPage(OpenWith(path, password), 0) : LoadPicture(path);
}

class FormChain : public SharedFixtureSuite<FormChain, std::tuple<Chain, WorkOperation>> {
public:
    static void MakeFixtures(const TempFolder& fixtures) {
        SetPdfOpenFailureNotifier(nullptr);
        for (const Chain& chain : kChains)
            WriteText(fixtures.File(Utf8ToWide(chain.name) + L".pdf"), FormChainPdf(chain.forms));
        WriteCornerPdf(fixtures.File(L"plain.pdf"), {FixturePage()});
        WritePng(fixtures.File(L"green.png"), 20, 20, 0x00FF00);
    }
};

TEST_P(FormChain, GivesACorrectOutputOrFailsWritingNothing) {
    const Chain& chain = std::get<0>(GetParam());
    const WorkOperation& operation = std::get<1>(GetParam());
    const Work work = WorkOn(chain.name);

    const Outputs outputs = operation.run(work);
    if (!outputs.has_value()) {
        EXPECT_FALSE(chain.mustWork) << "a chain of " << chain.forms << " forms is an ordinary document";
        EXPECT_EQ(FilesUnder(folder.Path()), std::vector<std::string>{}) << "nothing written";
        return;
    }
    for (const std::wstring& output : *outputs) {
        SCOPED_TRACE(WideToUtf8(output));
        // The last form's blue square is drawn: every level was followed.
        const Picture picture = FirstPicture(output, operation.password);
        EXPECT_GT(CountShade(picture, Shade::Blue), 500);
        EXPECT_GT(CountShade(picture, Shade::Red), 500);
    }
}

INSTANTIATE_TEST_SUITE_P(ChainsAndOperations, FormChain,
                         testing::Combine(testing::ValuesIn(kChains), testing::ValuesIn(kOperations)), JoinedNames());

// The resource scan of the object layer follows forms as deep as documents may nest, and stops
// there on a document built in memory that no opening checked.
TEST(FormChainScan, StopsAtTheNestingDocumentsMayHave) {
    TempFolder folder;
    const std::wstring path = folder.File(L"chain.pdf");
    WriteText(path, FormChainPdf(mu::kMaxContentNesting + 200));
    const mu::Document document = mu::OpenLockedDocument(path);
    PdfDocTools tools(mu::PdfView(document));
    const std::vector<FontInfo> forms = tools.GetPageResources(0, 3);
    EXPECT_EQ(forms.size(), static_cast<size_t>(mu::kMaxContentNesting + 1));
}

TEST(FormChainScan, OpeningRefusesWhatMuPdfCannotFollow) {
    TempFolder folder;
    const std::wstring deepest = folder.File(L"deepest.pdf");
    WriteText(deepest, FormChainPdf(mu::kMaxContentNesting));
    EXPECT_NO_THROW(mu::OpenDocument(deepest));
    const std::wstring deeper = folder.File(L"deeper.pdf");
    WriteText(deeper, FormChainPdf(mu::kMaxContentNesting + 1));
    EXPECT_THROW(mu::OpenDocument(deeper), mu::Error);
}

}  // namespace
