// Pages whose content is a chain, each link drawing the next: form XObjects (with resources of
// their own, or all named in the page's), tiling patterns, Type3 glyphs, soft masks, forms in an
// annotation's appearance. A few kilobytes that MuPDF 1.21 cannot follow (a hundred levels
// corrupt its heap while cleaning, a hundred thousand overflow the stack while loading the page).
// Every operation either gives a correct output or fails and writes nothing; never a crash. A
// chain of a depth real documents have still works.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// One 200 x 200 page with a red square that draws form 1; form k draws form k + 1, the last one
// a blue square. Every form has resources of its own naming the next, by `name` (as written). The
// page is written with `page` where an ordinary file says it is a page.
std::string FormChainSpelled(int forms, const std::string& page, const std::string& name) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< " + page + " /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /" + name +
            " 5 0 R >> >> /Contents 4 0 R >>",
    };
    const std::string draw = "/" + name + " Do";
    const std::string content = "1 0 0 rg 10 10 40 40 re f " + draw;
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (int k = 0; k < forms; ++k) {
        const int number = 5 + k;
        const bool last = k == forms - 1;
        const std::string data = last ? "0 0 1 rg 100 100 60 60 re f" : draw;
        const std::string resources =
            last ? "<< >>" : "<< /XObject << /" + name + " " + std::to_string(number + 1) + " 0 R >> >>";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources +
                          " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    return rawpdf::FileFromObjects(objects);
}

std::string FormChainPdf(int forms) { return FormChainSpelled(forms, "/Type /Page", "X"); }

// Chains of objects without resources of their own: each uses the resources of what draws it,
// the page's, where every link is named. The page draws a red square, then the first link; the
// last link draws a blue square at 100,100.

std::string StreamObject(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page of 200 x 200 with `resources` and `content`, and further objects from object 5 on.
std::string ChainPagePdf(const std::string& resources, const std::string& content,
                         const std::vector<std::string>& more, const std::string& pageMore = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R " +
            pageMore + " >>",
    };
    objects.push_back(StreamObject("", content));
    objects.insert(objects.end(), more.begin(), more.end());
    return rawpdf::FileFromObjects(objects);
}

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

// Link k (1-based) is object 4 + k; the names /L1 ... are listed in `category`.
std::string Names(int links, int first = 5) {
    std::string names;
    for (int k = 1; k <= links; ++k)
        names += "/L" + std::to_string(k) + " " + Ref(first + k - 1) + " ";
    return names;
}

const char kRedSquare[] = "1 0 0 rg 10 10 40 40 re f ";

std::string FormsSharingPageResources(int links) {
    std::vector<std::string> forms;
    for (int k = 1; k <= links; ++k) {
        const std::string content =
            k == links ? "0 0 1 rg 100 100 60 60 re f" : "/L" + std::to_string(k + 1) + " Do";
        forms.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", content));
    }
    return ChainPagePdf("<< /XObject << " + Names(links) + ">> >>", kRedSquare + std::string("/L1 Do"), forms);
}

// Tiling patterns take no resources from what draws them: every pattern has the page's.
std::string TilingPatterns(int links) {
    const std::string shared = Ref(5 + links);
    std::vector<std::string> objects;
    for (int k = 1; k <= links; ++k) {
        const std::string content =
            k == links ? "0 0 1 rg 0 0 200 200 re f" : "/Pattern cs /L" + std::to_string(k + 1) + " scn 0 0 200 200 re f";
        objects.push_back(StreamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 200] "
                                       "/XStep 200 /YStep 200 /Resources " + shared,
                                       content));
    }
    objects.push_back("<< /Pattern << " + Names(links) + ">> >>");
    return ChainPagePdf(shared, kRedSquare + std::string("/Pattern cs /L1 scn 100 100 60 60 re f"), objects);
}

// Font k's one glyph (A, as wide as high) shows font k + 1's; the last one's is a blue square.
// MuPDF loads such a chain as deep as it goes, but draws no glyph inside another. The fonts say
// they are Type3 by `subtype` ("/Subtype /Type3" in an ordinary file).
std::string Type3GlyphsSpelled(int links, const std::string& subtype) {
    std::vector<std::string> objects;
    for (int k = 1; k <= links; ++k) {
        const int glyph = 4 + links + k;
        objects.push_back("<< /Type /Font " + subtype + " /FontBBox [0 0 1000 1000] "
                          "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /g " + Ref(glyph) +
                          " >> /Encoding << /Type /Encoding /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
                          "/Widths [1000] >>");
    }
    for (int k = 1; k <= links; ++k) {
        const std::string content = k == links ? "1000 0 d0 0 0 1 rg 0 0 1000 1000 re f"
                                               : "1000 0 d0 BT /L" + std::to_string(k + 1) + " 1000 Tf (A) Tj ET";
        objects.push_back(StreamObject("", content));
    }
    return ChainPagePdf("<< /Font << " + Names(links) + ">> >>",
                        kRedSquare + std::string("BT /L1 60 Tf 100 100 Td (A) Tj ET"), objects);
}

std::string Type3Glyphs(int links) { return Type3GlyphsSpelled(links, "/Subtype /Type3"); }

// Graphics state k sets a soft mask whose group sets state k + 1 and paints white.
std::string SoftMaskGroups(int links) {
    std::vector<std::string> objects;
    for (int k = 1; k <= links; ++k)
        objects.push_back("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " + Ref(4 + links + k) +
                          " >> >>");
    for (int k = 1; k <= links; ++k) {
        const std::string content = (k == links ? "" : "/L" + std::to_string(k + 1) + " gs ") +
                                    std::string("1 g 0 0 200 200 re f");
        objects.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                                               "/Group << /S /Transparency /CS /DeviceRGB >>",
                                               content));
    }
    return ChainPagePdf("<< /ExtGState << " + Names(links) + ">> >>",
                        kRedSquare + std::string("/L1 gs 0 0 1 rg 100 100 60 60 re f"), objects);
}

// An annotation whose appearance draws a chain of forms named in the appearance's resources.
std::string AppearanceForms(int links) {
    std::vector<std::string> objects;
    for (int k = 1; k <= links; ++k) {
        const std::string content =
            k == links ? "0 0 1 rg 0 0 60 60 re f" : "/L" + std::to_string(k + 1) + " Do";
        objects.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", content));
    }
    const int appearance = 5 + links;
    objects.push_back(StreamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 60 60] /Resources << /XObject << " + Names(links) + ">> >>",
        "/L1 Do"));
    const int annotation = appearance + 1;
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [100 100 160 160] /F 4 /AP << /N " + Ref(appearance) +
                      " >> >>");
    return ChainPagePdf("<< >>", kRedSquare, objects, "/Annots [" + Ref(annotation) + "]");
}

struct Chain {
    const char* name;
    std::function<std::string(int)> file;
    int links;
    bool mustWork;              // as deep as real documents nest
    bool inAnnotation = false;  // drawn by an annotation's appearance, not by the page's content
};

const Chain kChains[] = {
    {"Forms20", FormChainPdf, 20, true},
    {"Forms150", FormChainPdf, 150, false},
    {"Forms1000", FormChainPdf, 1000, false},
    {"Forms20000", FormChainPdf, 20000, false},
    {"Forms100000", FormChainPdf, 100000, false},
    {"FormsSharingPageResources20", FormsSharingPageResources, 20, true},
    {"FormsSharingPageResources400", FormsSharingPageResources, 400, false},
    {"TilingPatterns20", TilingPatterns, 20, true},
    {"TilingPatterns400", TilingPatterns, 400, false},
    {"Type3Glyphs400", Type3Glyphs, 400, false},
    {"SoftMaskGroups400", SoftMaskGroups, 400, false},
    {"AppearanceForms400", AppearanceForms, 400, false, true},
};

void PrintTo(const Chain& row, std::ostream* os) { *os << row.name; }

class FormChain : public SharedFixtureSuite<FormChain, std::tuple<Chain, WorkOperation>> {
public:
    static void MakeFixtures(const TempFolder& fixtures) {
        SetPdfOpenFailureNotifier(nullptr);
        for (const Chain& chain : kChains)
            WriteText(fixtures.File(Utf8ToWide(chain.name) + L".pdf"), chain.file(chain.links));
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
        EXPECT_FALSE(chain.mustWork) << "a chain of " << chain.links << " is an ordinary document";
        EXPECT_EQ(FilesUnder(folder.Path()), std::vector<std::string>{}) << "nothing written";
        return;
    }
    for (const std::wstring& output : *outputs) {
        SCOPED_TRACE(WideToUtf8(output));
        const Picture picture = FirstPicture(output, operation.password);
        EXPECT_GT(CountShade(picture, Shade::Red), 500);
        // Merging and splitting copy a page without its annotations, as MuPDF's copy of a page
        // does (they run no content, so the chain is never followed).
        const std::string name = operation.name;
        if (chain.inAnnotation && (name == "Merge" || name == "Split")) {
            EXPECT_EQ(CountShade(picture, Shade::Blue), 0);
            continue;
        }
        // The last form's blue square is drawn: every level was followed.
        EXPECT_GT(CountShade(picture, Shade::Blue), 500);
    }
}

INSTANTIATE_TEST_SUITE_P(ChainsAndOperations, FormChain,
                         testing::Combine(testing::ValuesIn(kChains), testing::ValuesIn(EveryOperation())), JoinedNames());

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

// Opening measures each kind of chain as deep as it draws: as deep as documents may nest opens,
// one level more is refused.
struct ChainKind {
    const char* name;
    std::function<std::string(int)> file;
};

void PrintTo(const ChainKind& row, std::ostream* os) { *os << row.name; }

class ChainAtTheLimit : public testing::TestWithParam<ChainKind> {};

TEST_P(ChainAtTheLimit, OpensAndOneLevelMoreIsRefused) {
    TempFolder folder;
    const std::wstring deepest = folder.File(L"deepest.pdf");
    WriteText(deepest, GetParam().file(mu::kMaxContentNesting));
    EXPECT_NO_THROW(mu::OpenDocument(deepest));
    const std::wstring deeper = folder.File(L"deeper.pdf");
    WriteText(deeper, GetParam().file(mu::kMaxContentNesting + 1));
    EXPECT_THROW(mu::OpenDocument(deeper), mu::Error);
}

// Chains a reading of the file other than MuPDF's let through: a page MuPDF finds where a walk of
// the tree saw a branch, fonts MuPDF loads as Type3 without saying so, names MuPDF's lexer cuts at
// 127 bytes or leaves escaped.
const ChainKind kMisreadChains[] = {
    {"FormsOnAPageWithKidsAndNoType", [](int links) { return FormChainSpelled(links, "/Kids []", "X"); }},
    {"FormsOnAPageOfTypePagexWithKids",
     [](int links) { return FormChainSpelled(links, "/Type /Pagex /Kids []", "X"); }},
    {"GlyphsOfFontsWithoutSubtype", [](int links) { return Type3GlyphsSpelled(links, ""); }},
    {"GlyphsOfFontsOfAnUnknownSubtype", [](int links) { return Type3GlyphsSpelled(links, "/Subtype /Type33"); }},
    {"FormsUnderA200ByteName",
     [](int links) { return FormChainSpelled(links, "/Type /Page", std::string(200, 'N')); }},
    {"FormsUnderANameWithAnEscapedNul", [](int links) { return FormChainSpelled(links, "/Type /Page", "X#00Y"); }},
};

class MisreadChain : public testing::TestWithParam<std::tuple<ChainKind, OperationCase>> {};

TEST_P(MisreadChain, OfFortyLevelsIsRefusedWithNothingWritten) {
    TempFolder folder;
    const std::wstring input = folder.File(L"chain.pdf");
    WriteText(input, std::get<0>(GetParam()).file(40));
    WriteSeal(folder);
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

INSTANTIATE_TEST_SUITE_P(KindsAndOperations, MisreadChain,
                         testing::Combine(testing::ValuesIn(kMisreadChains), testing::ValuesIn(HostileOperations())),
                         JoinedNames());

INSTANTIATE_TEST_SUITE_P(MisreadKinds, ChainAtTheLimit, testing::ValuesIn(kMisreadChains),
                         [](const testing::TestParamInfo<ChainKind>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Kinds, ChainAtTheLimit,
                         testing::Values(ChainKind{"FormsWithResources", FormChainPdf},
                                         ChainKind{"FormsSharingPageResources", FormsSharingPageResources},
                                         ChainKind{"TilingPatterns", TilingPatterns},
                                         ChainKind{"Type3Glyphs", Type3Glyphs},
                                         ChainKind{"SoftMaskGroups", SoftMaskGroups},
                                         ChainKind{"AppearanceForms", AppearanceForms}),
                         [](const testing::TestParamInfo<ChainKind>& info) { return std::string(info.param.name); });

// Rotate, crop and organize place each page's content in a form of its own, one level below the
// new page: content one level short of the limit comes out whole, content at the limit is refused
// with nothing written (its output would nest past what opening accepts). The appearances of the
// annotations are drawn from the new page's content, one level below it, where the measure of
// the input counts them beside the page's content: they too come out one level short of the
// limit, and are refused at it.
struct RedrawnChain {
    const char* name;
    std::function<std::string(int)> file;
    int links;
    bool works;
};

void PrintTo(const RedrawnChain& row, std::ostream* os) { *os << row.name; }

const RedrawnChain kRedrawnChains[] = {
    {"FormsOneShortOfTheLimit", FormChainPdf, mu::kMaxContentNesting - 1, true},
    {"FormsAtTheLimit", FormChainPdf, mu::kMaxContentNesting, false},
    {"AppearanceFormsOneShortOfTheLimit", AppearanceForms, mu::kMaxContentNesting - 1, true},
    {"AppearanceFormsAtTheLimit", AppearanceForms, mu::kMaxContentNesting, false},
};

std::vector<WorkOperation> Redraws() {
    std::vector<WorkOperation> redraws;
    for (const WorkOperation& operation : EveryOperation())
        if (std::string_view(operation.name) == "Rotate" || std::string_view(operation.name) == "Crop" ||
            std::string_view(operation.name) == "Organize")
            redraws.push_back(operation);
    return redraws;
}

class RedrawnChainNearTheLimit : public testing::TestWithParam<std::tuple<RedrawnChain, WorkOperation>> {};

TEST_P(RedrawnChainNearTheLimit, ComesOutWholeOrFailsWritingNothing) {
    const RedrawnChain& chain = std::get<0>(GetParam());
    TempFolder folder;
    const std::wstring input = folder.File(L"in.pdf");
    WriteText(input, chain.file(chain.links));
    const std::wstring out = folder.File(L"out");
    std::filesystem::create_directory(WideToUtf8(out));
    const Outputs outputs = std::get<1>(GetParam()).run(Work{input, input, input, out});
    if (!chain.works) {
        EXPECT_FALSE(outputs.has_value());
        EXPECT_EQ(ListFolder(out), std::vector<std::wstring>{});
        return;
    }
    ASSERT_TRUE(outputs.has_value());
    const Picture picture = RenderPage(outputs->at(0), 0);
    EXPECT_GT(CountShade(picture, Shade::Blue), 500);
}

INSTANTIATE_TEST_SUITE_P(ChainsAndRedraws, RedrawnChainNearTheLimit,
                         testing::Combine(testing::ValuesIn(kRedrawnChains), testing::ValuesIn(Redraws())),
                         JoinedNames());

}  // namespace
