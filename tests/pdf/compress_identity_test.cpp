// Compression merges objects that read alike, and only those nothing can tell apart: layers and
// annotations that read alike stay what they were, while fonts, pictures and contents written
// twice become one. An appearance that many annotations share is cleaned once.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/compress.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;
using rawpdf::RawPdf;

namespace {

// Referenced by nothing: compressing always gains, so the output is the compressed copy.
const std::string kLoose =
    "<< /Length 20000 >>\nstream\n" + std::string(20000, 'x') + "\nendstream";

std::string Stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

class CompressIdentity : public testing::Test {
protected:
    std::wstring Input(const std::string& bytes) {
        const std::wstring path = folder.File(L"in.pdf");
        WriteText(path, bytes);
        return path;
    }

    TempFolder folder;
    std::wstring output = folder.File(L"out.pdf");
};

// ---- optional-content groups

struct LayerCase {
    const char* name;
    std::string group;  // the body of both groups
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

// One page with two groups that read alike, the first off: a red square marked with the second,
// a blue one with the first. What shows is the red square only.
std::string TwoLayers(const std::string& group) {
    return rawpdf::FileFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R] /D << /OFF [4 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Properties << /Off 4 0 R /On 5 0 R >> "
        ">> /Contents 6 0 R >>",
        group,
        group,
        Stream("",
               "/OC /On BDC 1 0 0 rg 20 20 60 60 re f EMC /OC /Off BDC 0 0 1 rg 120 120 60 60 re f EMC"),
        kLoose,
    });
}

class CompressLayers : public CompressIdentity, public testing::WithParamInterface<LayerCase> {};

TEST_P(CompressLayers, EachGroupStaysItselfAndTheVisibleLayerStillDraws) {
    const std::wstring input = Input(TwoLayers(GetParam().group));
    ASSERT_TRUE(PdfCompress(input, output));

    const Picture before = RenderPage(input, 0, 0.5f);
    const Picture after = RenderPage(output, 0, 0.5f);
    EXPECT_GT(CountShade(after, Shade::Red), 0) << "the visible layer draws";
    EXPECT_TRUE(after.rgb == before.rgb);

    const mu::Document written = mu::OpenDocument(output);
    pdf_obj* groups = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, mu::PdfView(written).get()),
                               "Root/OCProperties/OCGs");
    ASSERT_EQ(mu::Call(pdf_array_len, groups), 2);
    EXPECT_NE(mu::Call(pdf_to_num, mu::Call(pdf_array_get, groups, 0)),
              mu::Call(pdf_to_num, mu::Call(pdf_array_get, groups, 1)));
}

INSTANTIATE_TEST_SUITE_P(Groups, CompressLayers,
                         testing::Values(LayerCase{"Typed", "<< /Type /OCG /Name (Layer) >>"},
                                         // Told by the document's list of groups alone.
                                         LayerCase{"Untyped", "<< /Name (Layer) >>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- annotations

struct AnnotationCase {
    const char* name;
    std::string entries;  // the dictionary of every annotation but its appearance
};

void PrintTo(const AnnotationCase& c, std::ostream* os) { *os << c.name; }

constexpr int kAnnotatedPages = 3;

// Pages whose one annotation reads as every other page's: a red square drawn by one appearance.
std::string AlikeAnnotations(const std::string& entries) {
    RawPdf pdf;
    const int appearance =
        pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", "1 0 0 rg 0 0 60 60 re f");
    for (int page = 0; page < kAnnotatedPages; ++page) {
        const int annotation =
            pdf.Add("<< " + entries + " /Rect [20 20 80 80] /AP << /N " + RawPdf::Ref(appearance) + " >> >>");
        pdf.AddContentPage("0 0 1 rg 100 100 " + std::to_string(20 + 10 * page) + " 20 re f", "<< >>",
                           "0 0 200 200", "/Annots [" + RawPdf::Ref(annotation) + "]");
    }
    pdf.Add(kLoose);
    return pdf.Bytes();
}

class CompressAnnotations : public CompressIdentity,
                            public testing::WithParamInterface<AnnotationCase> {};

TEST_P(CompressAnnotations, EachPageListsAnAnnotationOfItsOwn) {
    const std::wstring input = Input(AlikeAnnotations(GetParam().entries));
    ASSERT_TRUE(PdfCompress(input, output));

    const mu::Document written = mu::OpenDocument(output);
    pdf_document* pdf = mu::PdfView(written).get();
    ASSERT_EQ(mu::CountPages(written), kAnnotatedPages);
    std::set<int> listed;
    for (int index = 0; index < kAnnotatedPages; ++index) {
        pdf_obj* annots =
            mu::Call(pdf_dict_get, mu::Call(pdf_lookup_page_obj, pdf, index), PDF_NAME(Annots));
        ASSERT_EQ(mu::Call(pdf_array_len, annots), 1) << "page " << index + 1;
        listed.insert(mu::Call(pdf_to_num, mu::Call(pdf_array_get, annots, 0)));
        EXPECT_TRUE(RenderPage(output, index, 0.5f).rgb == RenderPage(input, index, 0.5f).rgb)
            << "page " << index + 1;
    }
    EXPECT_EQ(listed.size(), static_cast<size_t>(kAnnotatedPages))
        << "no annotation listed by two pages";
}

INSTANTIATE_TEST_SUITE_P(Annotations, CompressAnnotations,
                         testing::Values(AnnotationCase{"Typed",
                                                        "/Type /Annot /Subtype /Square /C [1 0 0]"},
                                         // Told by the pages' /Annots alone.
                                         AnnotationCase{"Untyped", "/Subtype /Square /C [1 0 0]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what does merge

// Two pages that each have their own font, picture and content, all three written alike.
std::string TwoPagesWrittenAlike() {
    RawPdf pdf;
    const std::string picture = std::string(4 * 4 * 3, '\x80');
    for (int page = 0; page < 2; ++page) {
        const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const int image = pdf.AddStream(
            "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8",
            picture);
        pdf.AddContentPage("BT /F1 12 Tf 20 170 Td (Alike) Tj ET q 40 0 0 40 20 20 cm /Im0 Do Q",
                           "<< /Font << /F1 " + RawPdf::Ref(font) + " >> /XObject << /Im0 " +
                               RawPdf::Ref(image) + " >> >>");
    }
    pdf.Add(kLoose);
    return pdf.Bytes();
}

TEST_F(CompressIdentity, FontsPicturesAndContentsWrittenTwiceBecomeOne) {
    const std::wstring input = Input(TwoPagesWrittenAlike());
    ASSERT_TRUE(PdfCompress(input, output));

    const mu::Document written = mu::OpenDocument(output);
    pdf_document* pdf = mu::PdfView(written).get();
    ASSERT_EQ(mu::CountPages(written), 2);
    std::vector<int> numbers[2];
    for (int index = 0; index < 2; ++index) {
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf, index);
        for (const char* path : {"Resources/Font/F1", "Resources/XObject/Im0", "Contents"})
            numbers[index].push_back(mu::Call(pdf_to_num, mu::Call(pdf_dict_getp, page, path)));
        EXPECT_TRUE(RenderPage(output, index, 0.5f).rgb == RenderPage(input, index, 0.5f).rgb)
            << "page " << index + 1;
    }
    EXPECT_EQ(numbers[0], numbers[1]) << "the font, the picture and the content of the two pages";
    EXPECT_NE(numbers[0][0], 0);
}

// ---- one appearance drawn by the annotations of many pages

const std::string kAppearance = "1 0 0 rg 0 0 60 60 re f";

// `pages` pages that each draw a content of their own and list an annotation of their own, whose
// normal appearance is one stream for all of them; with `ownDown`, each also has a down
// appearance of its own (the same drawing).
std::string PagesSharingAnAppearance(int pages, bool ownDown) {
    RawPdf pdf;
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 60 60]";
    const int appearance = pdf.AddStream(form, kAppearance);
    for (int page = 0; page < pages; ++page) {
        const std::string down = ownDown ? " /D " + RawPdf::Ref(pdf.AddStream(form, kAppearance)) : "";
        const int annotation = pdf.Add("<< /Type /Annot /Subtype /Square /Rect [20 20 80 80] /AP << /N " +
                                       RawPdf::Ref(appearance) + down + " >> >>");
        pdf.AddContentPage("0 0 1 rg 100 100 " + std::to_string(page % 90 + 10) + " 20 re f", "<< >>", "0 0 200 200",
                           "/Annots [" + RawPdf::Ref(annotation) + "]");
    }
    pdf.Add(kLoose);
    return pdf.Bytes();
}

// The decoded length of the appearance `which` ("AP/N", "AP/D") of the annotation of page `index`.
size_t AppearanceLength(const std::wstring& path, int index, const char* which) {
    const mu::Document document = mu::OpenDocument(path);
    pdf_obj* page = mu::Call(pdf_lookup_page_obj, mu::PdfView(document).get(), index);
    pdf_obj* annotation = mu::Call(pdf_array_get, mu::Call(pdf_dict_get, page, PDF_NAME(Annots)), 0);
    return mu::Own(pdf_load_stream, mu::Call(pdf_dict_getp, annotation, which)).get()->len;
}

struct AppearanceCase {
    const char* name;
    bool ownDown;
};

void PrintTo(const AppearanceCase& c, std::ostream* os) { *os << c.name; }

class SharedAppearanceCompress : public CompressIdentity, public testing::WithParamInterface<AppearanceCase> {};

TEST_P(SharedAppearanceCompress, IsCleanedOnce) {
    // Each page's cleaning added a saved state to the one appearance: the copy drew an appearance
    // as long as its pages together, and took the square of them to make.
    const bool ownDown = GetParam().ownDown;
    const std::wstring one = folder.File(L"one.pdf");
    const std::wstring oneOut = folder.File(L"one-out.pdf");
    WriteText(one, PagesSharingAnAppearance(1, ownDown));
    ASSERT_TRUE(PdfCompress(one, oneOut));
    constexpr int kPages = 64;
    const std::wstring input = Input(PagesSharingAnAppearance(kPages, ownDown));
    ASSERT_TRUE(PdfCompress(input, output));

    const size_t cleanedOnce = AppearanceLength(oneOut, 0, "AP/N");
    for (int index : {0, kPages - 1}) {
        EXPECT_EQ(AppearanceLength(output, index, "AP/N"), cleanedOnce) << "page " << index + 1;
        if (ownDown) {
            EXPECT_EQ(AppearanceLength(output, index, "AP/D"), cleanedOnce) << "page " << index + 1;
        }
        EXPECT_TRUE(RenderPage(output, index, 0.5f).rgb == RenderPage(input, index, 0.5f).rgb) << "page " << index + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Annotations, SharedAppearanceCompress,
                         testing::Values(AppearanceCase{"NormalOnly", false},
                                         // Cleaned but for the one already cleaned.
                                         AppearanceCase{"NormalSharedDownOwn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
