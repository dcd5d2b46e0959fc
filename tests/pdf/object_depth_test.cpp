// Ordinary one-page files whose objects reach a long chain that no content draws: forms named in
// the page's resources, each naming the next in its own, or plain dictionaries, each naming the
// next, from the catalogue or from the page's /PieceInfo. MuPDF 1.21 follows such a chain one stack
// frame a link when it loads the page (does it use blending or overprint?), when a save collects
// garbage, and when it copies the page into another document; a hundred thousand links end the
// program. Every operation gives a correct file or fails and writes nothing, with the depth
// checks (object_depth.h) and, for what a check misses, with them switched off (the operation's
// stack, operation_stack.h). Each run is a process of its own, so a crash fails its test alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/text_util.h"
#include "operation_suites.h"
#include "pdf/mu/document.h"
#include "pdf/mu/object_depth.h"
#include "pdf/mu/operation_stack.h"
#include "pdf/ops/page_count.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

// One 200 x 200 page that draws a red square and nothing else, with `resources`, `pageMore` in
// its dictionary and `catalogueMore` in the catalogue; `more` are objects 5 on.
std::string RedSquarePage(const std::string& resources, const std::string& pageMore, const std::string& catalogueMore,
                          std::vector<std::string> more) {
    const std::string content = "1 0 0 rg 10 10 40 40 re f";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogueMore + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R " +
            pageMore + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.reserve(objects.size() + more.size());
    for (std::string& object : more)
        objects.push_back(std::move(object));
    return rawpdf::FileFromObjects(objects);
}

// Form k (object 4 + k) names form k + 1 in its own resources; the page names form 1 and draws
// none of them.
std::string UndrawnForms(int links) {
    std::vector<std::string> forms;
    forms.reserve(static_cast<size_t>(links));
    for (int k = 1; k <= links; ++k) {
        const std::string resources = k == links ? "<< >>" : "<< /XObject << /X " + Ref(5 + k) + " >> >>";
        forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources " + resources +
                        " /Length 0 >>\nstream\n\nendstream");
    }
    return RedSquarePage("<< /XObject << /X 5 0 R >> >>", "", "", std::move(forms));
}

// Dictionary k (object 4 + k) names dictionary k + 1 as /Next.
std::vector<std::string> NextChain(int links) {
    std::vector<std::string> chain;
    chain.reserve(static_cast<size_t>(links));
    for (int k = 1; k <= links; ++k)
        chain.push_back(k == links ? "<< >>" : "<< /Next " + Ref(5 + k) + " >>");
    return chain;
}

std::string CatalogueChain(int links) { return RedSquarePage("<< >>", "", "/Extra 5 0 R", NextChain(links)); }

std::string PieceInfoChain(int links) { return RedSquarePage("<< >>", "/PieceInfo 5 0 R", "", NextChain(links)); }

struct Chain {
    const char* name;
    std::function<std::string(int)> file;
    int links;
};

void PrintTo(const Chain& row, std::ostream* os) { *os << row.name; }

const Chain kChains[] = {
    {"UndrawnForms", UndrawnForms, 100000},
    {"CatalogueChain", CatalogueChain, 200000},
    {"PieceInfoChain", PieceInfoChain, 200000},
};

// In a process of its own: 0 when the operation failed writing nothing, or wrote what shows the
// page's red square; 1 when it failed leaving something behind, 2 when an output does not show
// the page. A crash gives no code.
[[noreturn]] void ExitAfterRunning(const WorkOperation& operation, const Work& work, bool checksOff) {
    std::optional<mu::ObjectDepthChecksOffForTest> off;
    if (checksOff)
        off.emplace();
    const Outputs outputs = operation.run(work);
    int code = 0;
    if (!outputs.has_value()) {
        if (!FilesUnder(work.out).empty())
            code = 1;
    } else {
        // Read on an operation's stack: an output may hold the chain as well.
        mu::RunOnOperationStack([&]() noexcept {
            try {
                for (const std::wstring& output : *outputs)
                    if (CountShade(FirstPicture(output, operation.password), Shade::Red) < 500)
                        code = 2;
            } catch (...) {
                code = 2;
            }
        });
    }
    std::_Exit(code);
}

class ObjectChain : public SharedFixtureSuite<ObjectChain, std::tuple<Chain, WorkOperation>> {
public:
    static void MakeFixtures(const TempFolder& fixtures) {
        for (const Chain& chain : kChains)
            WriteText(fixtures.File(Utf8ToWide(chain.name) + L".pdf"), chain.file(chain.links));
        WriteCornerPdf(fixtures.File(L"plain.pdf"), {FixturePage()});
        WritePng(fixtures.File(L"green.png"), 20, 20, 0x00FF00);
    }

protected:
    void Run(bool checksOff) {
        // Forked as it stands: the inputs, made once for the suite, are there already.
        GTEST_FLAG_SET(death_test_style, "fast");
        SetPdfOpenFailureNotifier(nullptr);
        const Work work = WorkOn(std::get<0>(GetParam()).name);
        EXPECT_EXIT(ExitAfterRunning(std::get<1>(GetParam()), work, checksOff), testing::ExitedWithCode(0), "")
            << "exit code: 1 = failed leaving something behind, 2 = an output does not show the page";
    }
};

using ObjectChainWithoutChecks = ObjectChain;

TEST_P(ObjectChain, GivesACorrectFileOrFailsWritingNothing) { Run(false); }

// What a check misses: the same files with every depth check switched off.
TEST_P(ObjectChainWithoutChecks, EndsWithoutACrash) { Run(true); }

INSTANTIATE_TEST_SUITE_P(ChainsAndOperations, ObjectChain,
                         testing::Combine(testing::ValuesIn(kChains), testing::ValuesIn(EveryOperation())),
                         JoinedNames());

INSTANTIATE_TEST_SUITE_P(ChainsAndOperations, ObjectChainWithoutChecks,
                         testing::Combine(testing::Values(kChains[1], kChains[2]), testing::ValuesIn(EveryOperation())),
                         JoinedNames());

// MuPDF's resource walk looks for each form among all the forms above it: without the check one
// load of this page costs MuPDF some 40 s of work, in any build, and an operation loads it a few
// times. Run by hand (--gtest_also_run_disabled_tests); the chains of dictionaries above show the
// same stack at work in every run.
INSTANTIATE_TEST_SUITE_P(DISABLED_FormsAndOperations, ObjectChainWithoutChecks,
                         testing::Combine(testing::Values(kChains[0]), testing::ValuesIn(EveryOperation())),
                         JoinedNames());

// The walks count the frames MuPDF stacks: two a level of forms (the resources, then the form),
// one a dictionary for the save, two for a copy (the reference, then the dictionary).
TEST(ObjectDepth, GrowsWithEachLinkAsMuPdfRecurses) {
    TempFolder folder;
    const auto depths = [&](const std::string& bytes) -> std::tuple<int, int, int> {
        const std::wstring path = folder.File(L"chain.pdf");
        WriteText(path, bytes);
        const mu::Document document = mu::OpenDocument(path);
        const mu::PdfDocument pdf = mu::PdfView(document);
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf.get(), 0);
        return std::tuple<int, int, int>{mu::PageResourceWalkDepth(page), mu::SaveMarkDepth(pdf.get()),
                                         mu::GraftDepth(mu::Call(pdf_dict_gets, page, "PieceInfo"))};
    };
    const auto [forms10, mark10, graft10] = depths(UndrawnForms(10));
    const auto [forms11, mark11, graft11] = depths(UndrawnForms(11));
    EXPECT_EQ(forms11 - forms10, 2);
    EXPECT_EQ(mark11 - mark10, 3) << "the form, its resources, their /XObject";
    const auto [pieces10, pieceMark10, pieceGraft10] = depths(PieceInfoChain(10));
    const auto [pieces11, pieceMark11, pieceGraft11] = depths(PieceInfoChain(11));
    EXPECT_EQ(pieceMark11 - pieceMark10, 1);
    EXPECT_EQ(pieceGraft11 - pieceGraft10, 2);
    EXPECT_EQ(pieces11, pieces10) << "a page's /PieceInfo is no resource";
}

// A cycle and a resources dictionary that every form shares are walked once, as MuPDF walks them.
TEST(ObjectDepth, CyclesAndSharedResourcesStayShallow) {
    TempFolder folder;
    const std::wstring path = folder.File(L"shared.pdf");
    std::vector<std::string> forms;
    const int kForms = 500;
    for (int k = 1; k <= kForms; ++k)
        forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources " + Ref(5 + kForms) +
                        " /Next " + Ref(k == kForms ? 5 : 5 + k) + " /Length 0 >>\nstream\n\nendstream");
    std::string names;
    for (int k = 1; k <= kForms; ++k)
        names += "/F" + std::to_string(k) + " " + Ref(4 + k) + " ";
    forms.push_back("<< /XObject << " + names + ">> >>");
    WriteText(path, RedSquarePage(Ref(5 + kForms), "", "", forms));
    const mu::Document document = mu::OpenDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    EXPECT_LE(mu::PageResourceWalkDepth(mu::Call(pdf_lookup_page_obj, pdf.get(), 0)), 5);
    // The forms' /Next ring is followed one after the other by the save's marking.
    EXPECT_GT(mu::SaveMarkDepth(pdf.get()), kForms);
}

// As deep as the limit loads; one form more is refused before MuPDF starts.
TEST(ObjectDepth, PageLoadsToTheLimitAndRefusesPastIt) {
    TempFolder folder;
    int links = 1;
    const auto open = [&](int n) {
        const std::wstring path = folder.File(L"forms" + std::to_wstring(n) + L".pdf");
        WriteText(path, UndrawnForms(n));
        return mu::OpenDocument(path);
    };
    // Two frames a form, one for the page's resources.
    links = (mu::kMaxResourceWalkDepth - 1) / 2;
    const mu::Document deepest = open(links);
    EXPECT_NO_THROW(mu::LoadPage(deepest, 0));
    const mu::Document deeper = open(links + 1);
    EXPECT_THROW(mu::LoadPage(deeper, 0), mu::Error);
}

// A copy as deep as the limit is made by MuPDF itself, short of where it runs out of error
// handlers; one reference more is refused with the reason before MuPDF starts.
TEST(ObjectDepth, CopiesToTheLimitAndRefusesPastIt) {
    TempFolder folder;
    const auto pieceInfo = [&](int links) {
        const std::wstring path = folder.File(L"pieces" + std::to_wstring(links) + L".pdf");
        WriteText(path, PieceInfoChain(links));
        return mu::OpenDocument(path);
    };
    const mu::PdfDocument target = mu::Own(pdf_create_document);
    // Two frames a link: the reference, then the dictionary.
    const mu::Document deepest = pieceInfo(mu::kMaxGraftDepth / 2);
    pdf_obj* chain = mu::Call(pdf_dict_gets, mu::Call(pdf_lookup_page_obj, mu::PdfView(deepest).get(), 0), "PieceInfo");
    EXPECT_NO_THROW(mu::CheckGraftDepth(chain));
    EXPECT_NO_THROW(mu::Own(pdf_graft_object, target.get(), chain));
    const mu::Document deeper = pieceInfo(mu::kMaxGraftDepth / 2 + 1);
    EXPECT_THROW(mu::CheckGraftDepth(mu::Call(pdf_dict_gets, mu::Call(pdf_lookup_page_obj, mu::PdfView(deeper).get(), 0),
                                              "PieceInfo")),
                 mu::Error);
}

// A copy through one map stops at what the map has taken already, so a chain that leads into a
// chain copied before counts only its own links; another map has taken nothing.
TEST(ObjectDepth, CopiesThroughOneMapCountOnlyWhatTheMapHasNotTaken) {
    const int first = mu::kMaxGraftDepth / 2 - 20;  // its own 160 frames
    const int second = 60;                          // 120 frames alone, 280 into the first
    std::vector<std::string> objects = NextChain(first);
    for (int k = 1; k <= second; ++k)
        objects.push_back("<< /Next " + Ref(k == second ? 5 : 5 + first + k) + " >>");
    TempFolder folder;
    const std::wstring path = folder.File(L"chains.pdf");
    WriteText(path, RedSquarePage("<< >>", "/PieceInfo 5 0 R", "/Extra " + Ref(5 + first), objects));
    const mu::Document document = mu::OpenDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    pdf_obj* firstChain = mu::Call(pdf_dict_gets, mu::Call(pdf_lookup_page_obj, pdf.get(), 0), "PieceInfo");
    pdf_obj* secondChain = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, pdf.get()), "Root/Extra");
    EXPECT_THROW(mu::CheckGraftDepth(secondChain), mu::Error) << "alone, it leads through both";

    const mu::PdfDocument target = mu::Own(pdf_create_document);
    const mu::GraftMap map = mu::Own(pdf_new_graft_map, target.get());
    mu::GraftDepthCheck check;
    ASSERT_NO_THROW(check.Check(firstChain));
    mu::Own(pdf_graft_mapped_object, map.get(), firstChain);
    EXPECT_NO_THROW(check.Check(secondChain));
    EXPECT_NO_THROW(mu::Own(pdf_graft_mapped_object, map.get(), secondChain)) << "MuPDF copies it as counted";

    mu::GraftDepthCheck another;
    EXPECT_THROW(another.Check(secondChain), mu::Error);
}

}  // namespace
