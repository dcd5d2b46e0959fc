// Merging the objects that read alike: every reference to an object merged away comes to the one
// kept, wherever it stands, and pages stay pages of their own however alike they read.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "layer_fixtures.h"
#include "pdf/mu/document.h"
#include "pdf/ops/alike_objects.h"
#include "tests/fixtures/raw_pdf.h"

namespace {

// Every reference to object `number` in `object` and the arrays and dictionaries written inside
// it, walked with a list of its own.
int ReferencesTo(pdf_obj* object, int number) {
    int found = 0;
    std::vector<pdf_obj*> pending{object};
    while (!pending.empty()) {
        pdf_obj* container = pending.back();
        pending.pop_back();
        const bool array = mu::Call(pdf_is_array, container);
        const int length = array ? mu::Call(pdf_array_len, container) : mu::Call(pdf_dict_len, container);
        for (int i = 0; i < length; ++i) {
            pdf_obj* value = array ? mu::Call(pdf_array_get, container, i) : mu::Call(pdf_dict_get_val, container, i);
            if (mu::Call(pdf_is_indirect, value))
                found += mu::Call(pdf_to_num, value) == number ? 1 : 0;
            else if (mu::Call(pdf_is_array, value) || mu::Call(pdf_is_dict, value))
                pending.push_back(value);
        }
    }
    return found;
}

// References to object `number` anywhere in the document, the trailer included.
int ReferencesInDocument(pdf_document* document, int number) {
    int found = ReferencesTo(mu::Call(pdf_trailer, document), number);
    const int objects = mu::Call(pdf_xref_len, document);
    for (int i = 1; i < objects; ++i) {
        const mu::Object object = mu::Own(pdf_load_object, document, i);
        found += ReferencesTo(object.get(), number);
    }
    return found;
}

// One page; objects 5 and 6 read alike (6 is merged into 5), object 7 refers to 6 from `place`
// (text with "6 0 R" in it), and the page lists 7 under /Extra.
std::string DuplicateReferencedFrom(const std::string& place) {
    return rawpdf::FileFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Extra 7 0 R >>",
                                    "<< /Unused true >>",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                    place});
}

struct PlaceCase {
    const char* name;
    const char* place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase kPlaces[] = {
    {"DictionaryValue", "<< /F 6 0 R >>"},
    {"ArrayItem", "[6 0 R]"},
    {"DictionaryInsideAnArray", "[<< /F 6 0 R >>]"},
    {"ArrayInsideADictionary", "<< /A [1 6 0 R] >>"},
    {"DictionaryInsideADictionary", "<< /D << /F 6 0 R >> >>"},
    {"ArrayInsideAnArray", "[[6 0 R]]"},
    {"DeepInArraysAndDictionaries", "[<< /A [<< /F 6 0 R >>] >>]"},
    {"StreamDictionary", "<< /F 6 0 R /Length 0 >>\nstream\n\nendstream"},
};

class MergedDuplicate : public testing::TestWithParam<PlaceCase> {};

TEST_P(MergedDuplicate, LeavesNoReferenceToTheObjectItReplaced) {
    const mu::PdfDocument document = layertest::OpenPdf(DuplicateReferencedFrom(GetParam().place));
    ASSERT_EQ(ReferencesInDocument(document.get(), 6), 1);
    EXPECT_EQ(MergeAlikeObjects(document.get()), 1);
    EXPECT_EQ(ReferencesInDocument(document.get(), 6), 0);
    EXPECT_EQ(ReferencesInDocument(document.get(), 5), 1) << "the reference now names the object kept";
}

INSTANTIATE_TEST_SUITE_P(Places, MergedDuplicate, testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MergedPages, TwoIdenticalPageDictionariesStayTwoPages) {
    // Written alike byte for byte: the same parent, box and content.
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>";
    const mu::PdfDocument document = layertest::OpenPdf(rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, page,
         "<< /Length 24 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream"}));
    EXPECT_EQ(MergeAlikeObjects(document.get()), 0);
    pdf_obj* kids = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, document.get()), "Root/Pages/Kids");
    ASSERT_EQ(mu::Call(pdf_array_len, kids), 2);
    EXPECT_EQ(mu::Call(pdf_to_num, mu::Call(pdf_array_get, kids, 0)), 3);
    EXPECT_EQ(mu::Call(pdf_to_num, mu::Call(pdf_array_get, kids, 1)), 4);
    EXPECT_TRUE(mu::Call(pdf_is_dict, mu::Call(pdf_array_get, kids, 1))) << "the second page is still there";
}

}  // namespace
