// The checks read a document as MuPDF reads it. For each decision they take (which objects of the
// page tree are pages, which fonts are Type3, which resource a name in content stands for), a
// table of odd spellings, each a small file built byte by byte, is put to MuPDF itself (its page
// lookup, its font loader, a device counting what fz_run_page draws) and to our walk: where the
// two read a spelling differently, a check was reading another document than MuPDF draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf/mu/page_tree.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

// Writes the bytes unchanged to odd.pdf in the folder and opens that file, so MuPDF and the walk
// both read exactly the spelling a row builds; each call writes the same file name, so a folder
// holds one such file at a time.
mu::PdfDocument OpenAsIs(const TempFolder& folder, const std::string& bytes) {
    const std::wstring path = folder.File(L"odd.pdf");
    WriteText(path, bytes);
    return mu::PdfView(mu::OpenLockedDocument(path));
}

// ---- which objects are pages

struct TreeCase {
    const char* name;
    std::string root;  // object 2, the catalogue's /Pages
    std::string odd;   // object 3, listed in the root's /Kids in an ordinary file
};

// Lets googletest print a row by its name instead of dumping the struct's bytes when a check
// fails.
void PrintTo(const TreeCase& row, std::ostream* os) { *os << row.name; }

// An ordinary root whose only kid is object 3, so most rows change nothing but the spelling of
// object 3.
const char kRoot[] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// Object 4 is a plain page, object 5 the name /Pages, object 6 the name /Type1.
const TreeCase kTrees[] = {
    {"TypedPage", kRoot, "<< /Type /Page /MediaBox [0 0 200 200] >>"},
    {"NoTypeWithMediaBox", kRoot, "<< /MediaBox [0 0 200 200] >>"},
    {"EmptyDictionary", kRoot, "<< >>"},
    {"NoTypeWithKidsAndMediaBox", kRoot, "<< /Kids [4 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
    {"NoTypeWithKids", kRoot, "<< /Kids [4 0 R] /Count 1 >>"},
    {"NoTypeWithEmptyKidsAndMediaBox", kRoot, "<< /Kids [] /MediaBox [0 0 200 200] >>"},
    {"TypePagex", kRoot, "<< /Type /Pagex /Kids [4 0 R] /Count 1 >>"},
    {"TypePageWithKids", kRoot, "<< /Type /Page /Kids [4 0 R] /Count 1 >>"},
    {"TypePagesWithoutKids", kRoot, "<< /Type /Pages /Count 1 >>"},
    {"TypePagesWithMediaBox", kRoot, "<< /Type /Pages /Kids [4 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
    {"TypeANumber", kRoot, "<< /Type 7 /Kids [4 0 R] /Count 1 >>"},
    {"TypeByReference", kRoot, "<< /Type 5 0 R /Kids [4 0 R] /Count 1 >>"},
    {"TypeByReferenceToNothing", kRoot, "<< /Type 99 0 R /Kids [4 0 R] /Count 1 >>"},
    {"KidsByReferenceToADictionary", kRoot, "<< /Kids 4 0 R /Count 1 >>"},
    {"KidsNull", kRoot, "<< /Kids null /Count 1 >>"},
    {"MediaBoxNull", kRoot, "<< /Kids [4 0 R] /Count 1 /MediaBox null >>"},
    {"KidANumber", kRoot, "7"},
    {"KidAString", kRoot, "(page)"},
    {"RootTypedPage", "<< /Type /Page /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /MediaBox [0 0 200 200] >>"},
    {"RootWithoutType", "<< /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /MediaBox [0 0 200 200] >>"},
    {"RootWithMediaBox", "<< /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
     "<< /Type /Page /MediaBox [0 0 200 200] >>"},
    {"TwoLevelsWithoutType", "<< /Kids [3 0 R] /Count 1 >>", "<< /Kids [4 0 R] /Count 1 >>"},
};

// Objects are numbered in list order from 1, which is what the rows' 4 0 R and 5 0 R rely on:
// object 4 is the plain page and object 5 the name /Pages.
std::string TreeFile(const TreeCase& row) {
    return rawpdf::FileFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", row.root, row.odd,
                                    "<< /Type /Page /MediaBox [0 0 200 200] >>", "/Pages", "/Type1"});
}

class PageTreeReading : public testing::TestWithParam<TreeCase> {};

TEST_P(PageTreeReading, FindsThePagesMuPDFLooksUp) {
    TempFolder folder;
    const mu::PdfDocument pdf = OpenAsIs(folder, TreeFile(GetParam()));
    // MuPDF's answer: the object each page number leads to.
    std::vector<int> looked;
    // The page count MuPDF itself reports; the loop below asks MuPDF for each of those pages in
    // turn.
    const int count = mu::Call(pdf_count_pages, pdf.get());
    for (int i = 0; i < count; ++i) {
        try {
            // A page number MuPDF cannot resolve throws mu::Error and is skipped, so the list
            // holds only the objects MuPDF really reaches.
            looked.push_back(mu::Call(pdf_to_num, mu::Call(pdf_lookup_page_obj, pdf.get(), i)));
        } catch (const mu::Error&) {
        }
    }
    std::vector<int> walked;
    // The first callback is ignored; only the objects handed to the second callback are collected.
    // EXPECT_EQ then compares their order and any repeats too, so TypedPage passes only when both
    // lists are exactly {3}.
    mu::VisitPageTree(
        pdf.get(), [](pdf_obj*, bool) {}, [&](pdf_obj* page) { walked.push_back(mu::Call(pdf_to_num, page)); });
    EXPECT_EQ(walked, looked);
}

// Names each instantiated test after its row, so a failure reads as, for example,
// Spellings/PageTreeReading.FindsThePagesMuPDFLooksUp/KidANumber.
INSTANTIATE_TEST_SUITE_P(Spellings, PageTreeReading, testing::ValuesIn(kTrees),
                         [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// ---- which fonts are Type3

struct FontCase {
    const char* name;
    std::string entries;  // of font object 5, besides what every Type3 font needs
};

void PrintTo(const FontCase& row, std::ostream* os) { *os << row.name; }

// Points glyph name g at object 6, the glyph stream; the font's /Differences [65 /g] maps code 65,
// the letter A, to that name.
const char kGlyphs[] = "/CharProcs << /g 6 0 R >> ";

// The rows vary only /Subtype and whether /CharProcs is present; the last two drop the glyph table
// altogether.
const FontCase kFonts[] = {
    {"SubtypeType3", std::string("/Subtype /Type3 ") + kGlyphs},
    {"NoSubtype", kGlyphs},
    {"UnknownSubtype", std::string("/Subtype /Type33 ") + kGlyphs},
    {"SubtypeANumber", std::string("/Subtype 3 ") + kGlyphs},
    {"SubtypeType1", std::string("/Subtype /Type1 ") + kGlyphs},
    {"SubtypeMMType1", std::string("/Subtype /MMType1 ") + kGlyphs},
    {"SubtypeTrueType", std::string("/Subtype /TrueType ") + kGlyphs},
    {"SubtypeType0", std::string("/Subtype /Type0 ") + kGlyphs},
    {"SubtypeType1ByReference", std::string("/Subtype 7 0 R ") + kGlyphs},
    {"SubtypeType3WithoutGlyphs", "/Subtype /Type3 "},
    {"NoSubtypeAndNoGlyphs", ""},
};

// A page showing "A" in font /F (object 5), whose glyph for "A" (object 6) fills a square.
std::string FontFile(const FontCase& row) {
    // Selects font /F at 100 points, moves to (20, 20) and shows the single code 65.
    const std::string content = "BT /F 100 Tf 20 20 Td (A) Tj ET";
    // d0 sets the glyph's width to 1000 and fills a 1000-unit square; with /FontMatrix 0.001 at
    // 100 points that square is 1000 × 0.001 × 100 = 100 points wide.
    const std::string glyph = "1000 0 d0 0 0 1000 1000 re f";
    // Objects 1 to 7 in order: catalogue, pages, page, content, font, glyph, and the name /Type1,
    // which SubtypeType1ByReference reaches through 7 0 R.
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F 5 0 R >> >> "
         "/Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Font " + row.entries +
             "/FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
             "/Encoding << /Type /Encoding /Differences [65 /g] >> /FirstChar 65 /LastChar 65 /Widths [1000] >>",
         "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream", "/Type1"});
}

class FontReading : public testing::TestWithParam<FontCase> {};

TEST_P(FontReading, FollowsTheGlyphsOfTheFontsMuPDFLoadsAsType3) {
    TempFolder folder;
    const mu::PdfDocument pdf = OpenAsIs(folder, FontFile(GetParam()));
    // MuPDF's answer: its font loader gives the font a procedure for the glyph.
    bool runsGlyph = false;
    pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf.get(), 0);
    pdf_obj* resources = mu::Call(pdf_dict_get, page, PDF_NAME(Resources));
    // The path "Font/F" walks from the resources into their /Font dictionary and takes entry /F,
    // object 5.
    pdf_obj* font = mu::Call(pdf_dict_getp, resources, "Font/F");
    try {
        // The font counts as Type3 only when the loaded font has a procedure table with an entry
        // for code 65; a loader that throws leaves runsGlyph false.
        pdf_font_desc* loaded = mu::Call(pdf_load_font, pdf.get(), resources, font);
        runsGlyph = loaded->font->t3procs != nullptr && loaded->font->t3procs[65] != nullptr;
        // Releases the loaded font descriptor once its procedure table has been read.
        pdf_drop_font(mu::Ctx(), loaded);
    } catch (const mu::Error&) {
    }
    bool followed = false;
    // Counts as followed only when object 6 is reached with the glyph flag set, not merely as some
    // other content stream.
    mu::ForEachContentDrawnByPages(pdf.get(), [&](pdf_obj* stream, pdf_obj*, bool glyph) {
        followed = followed || (glyph && mu::Call(pdf_to_num, stream) == 6);
    });
    EXPECT_EQ(followed, runsGlyph);
}

INSTANTIATE_TEST_SUITE_P(Spellings, FontReading, testing::ValuesIn(kFonts),
                         [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

// ---- which resource a name stands for

struct CountingDevice {
    // Must stay the first member: MuPDF is handed &super, and CountFill casts that pointer back to
    // the whole struct.
    fz_device super;
    int fills;
};

// Counts every fill_path call, whatever its path, rule or colour.
void CountFill(fz_context*, fz_device* device, const fz_path*, int, fz_matrix, fz_colorspace*, const float*, float,
               fz_color_params) {
    ++reinterpret_cast<CountingDevice*>(device)->fills;
}

// The shapes MuPDF fills when it draws page 1, as any operation draws it.
int FillsDrawn(const mu::PdfDocument& pdf) {
    // Loads page 0 through the document's generic fz_document base, the way any operation draws
    // it.
    const mu::Page page = mu::Own(fz_load_page, &pdf.get()->super, 0);
    // Allocated at the size of the whole struct, so the counter lives in the same block as the
    // fz_device that MuPDF sees.
    auto* device =
        reinterpret_cast<CountingDevice*>(mu::Call(fz_new_device_of_size, static_cast<int>(sizeof(CountingDevice))));
    // owner drops the device when the function returns, so the count must be read before that.
    const mu::Device owner = mu::Device::Adopt(&device->super);
    // Only the fill callback is set; other drawing callbacks are not counted.
    device->super.fill_path = CountFill;
    mu::Call(fz_run_page, page.get(), &device->super, fz_identity, static_cast<fz_cookie*>(nullptr));
    // The device is closed before its count is read.
    mu::Call(fz_close_device, &device->super);
    return device->fills;
}

struct NameCase {
    const char* name;
    std::string key;      // the form's name in the page's resources, as written
    std::string content;  // the page's content
    bool exact;           // else the walk may follow the form where MuPDF does not draw it
};

void PrintTo(const NameCase& row, std::ostream* os) { *os << row.name; }

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// The rows place names and their differences on either side of 127 bytes.
const std::string kLong = Repeat('N', 200);
const std::string kFirst127 = Repeat('N', 127);

// In the 64 KB rows, LongAcross puts "/" at offset 65436 so the 200-byte name runs past 65536;
// SlashEnding puts "/" at offset 65535, the last byte of the first block; EscapeAcross puts "#" at
// 65535, so "59" starts the second block.
const NameCase kNames[] = {
    {"Plain", "X", "/X Do", true},
    {"Long", kLong, "/" + kLong + " Do", true},
    {"LongDifferingPast127Bytes", kFirst127 + Repeat('A', 60), "/" + kFirst127 + Repeat('B', 90) + " Do", true},
    {"LongDifferingBefore127Bytes", Repeat('N', 100) + Repeat('A', 100), "/" + Repeat('N', 100) + Repeat('B', 100) + " Do",
     true},
    {"Exactly126Bytes", Repeat('N', 126), "/" + Repeat('N', 126) + " Do", true},
    {"Exactly127Bytes", kFirst127, "/" + kFirst127 + " Do", true},
    {"128BytesDifferingInTheLast", kFirst127 + "A", "/" + kFirst127 + "B Do", true},
    {"126BytesAgainst127", Repeat('N', 126), "/" + kFirst127 + " Do", true},
    {"EscapesPast127Bytes", kFirst127 + "#41", "/" + kFirst127 + "#42 Do", true},
    {"EscapedNul", "X#00Y", "/X#00Y Do", true},
    {"EscapedNulDifferingAfter", "X#00Y", "/X#00Z Do", true},
    {"EscapedNulAgainstPlain", "X", "/X#00 Do", true},
    {"EscapedSpace", "X#20Y", "/X#20Y Do", true},
    {"EscapedLetterInContent", "XY", "/X#59 Do", true},
    {"EscapedLetterInResources", "X#59", "/XY Do", true},
    {"LowerCaseEscape", "XZ", "/X#5a Do", true},
    {"IncompleteEscape", "X#4", "/X#4 Do", true},
    {"EscapeOfNoHexDigits", "X#GG", "/X#GG Do", true},
    {"EscapedDelimiter", "X#2FY", "/X#2FY Do", true},
    {"NameRunningIntoTheNext", "X", "/X/Y Do", true},
    {"EscapedOperator", "X", "/X D#6f", true},
    // The walk reads content 64 KB at a time.
    {"LongAcrossTheFirst64Kilobytes", kLong, Repeat(' ', 65536 - 100) + "/" + kLong + " Do", true},
    {"SlashEndingTheFirst64Kilobytes", "X", Repeat(' ', 65535) + "/X Do", true},
    {"EscapeAcrossTheFirst64Kilobytes", "XY", Repeat(' ', 65536 - 3) + "/X#59 Do", true},
    {"AfterAStrayParenthesis", "X", ") /X Do", true},
    {"AfterInlineImageDataOfParentheses", "X", "BI /W 4 /H 1 /BPC 8 /CS /G ID (((( EI /X Do", true},
    {"AfterAnUnclosedArray", "X", "[ 1 2 /X Do", false},
    {"InAString", "X", "(/X Do) Tj", false},
    {"InAComment", "X", "% /X Do\n", false},
    {"InAnArray", "X", "[/X Do]", false},
    {"InADictionary", "X", "<< /X Do >>", false},
};

// The key is spliced in after "/" exactly as written, so escapes stay escapes in the resources;
// the form fills one 10-point square, one fill_path call when drawn.
std::string NameFile(const NameCase& row) {
    const std::string form = "0 0 1 rg 0 0 10 10 re f";
    return rawpdf::FileFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /" + row.key +
             " 5 0 R >> >> /Contents 4 0 R >>",
         "<< /Length " + std::to_string(row.content.size()) + " >>\nstream\n" + row.content + "\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length " + std::to_string(form.size()) +
             " >>\nstream\n" + form + "\nendstream"});
}

class NameReading : public testing::TestWithParam<NameCase> {};

TEST_P(NameReading, FollowsTheFormMuPDFDraws) {
    const NameCase& row = GetParam();
    TempFolder folder;
    const mu::PdfDocument pdf = OpenAsIs(folder, NameFile(row));
    // The form is the only thing the page can fill, so any counted fill means MuPDF drew it.
    const bool drawn = FillsDrawn(pdf) > 0;
    bool followed = false;
    // Any visit to object 5 counts, and the glyph flag is ignored.
    mu::ForEachContentDrawnByPages(pdf.get(), [&](pdf_obj* stream, pdf_obj*, bool) {
        followed = followed || mu::Call(pdf_to_num, stream) == 5;
    });
    // Exact rows need the two readings to agree; the other rows only forbid the walk from missing
    // a name, so following one MuPDF leaves undrawn, such as inside a string or comment, is
    // allowed.
    if (row.exact)
        EXPECT_EQ(followed, drawn);
    else
        EXPECT_TRUE(followed) << "a name is followed wherever it stands";
}

INSTANTIATE_TEST_SUITE_P(Spellings, NameReading, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
