// Rotate, crop and organize show what each page showed: gradients, blend modes with transparency,
// soft masks inside soft masks, Type3 fonts, fonts MuPDF cannot write again, hidden layers and
// the annotations a viewer shows. Each output is drawn at a low resolution and compared with its
// input drawn and then turned or cut.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "app/text_util.h"
#include "external_tool.h"
#include "operation_suites.h"
#include "pdf/mu/document.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/organize_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;
using rawpdf::RawPdf;

namespace {

constexpr float kZoom = 0.5f;  // 36 pixels an inch: every coordinate below is a whole pixel
const char kBox[] = "0 0 200 150";

const char kRedToBlue[] = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

std::string AxialShadingBySh() {
    RawPdf pdf;
    pdf.AddContentPage("q 20 20 160 110 re W n /Sh0 sh Q",
                       "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] "
                       "/Function " + std::string(kRedToBlue) + " /Extend [true true] >> >> >>",
                       kBox);
    return pdf.Bytes();
}

std::string RadialShadingPattern() {
    RawPdf pdf;
    pdf.AddContentPage("/Pattern cs /P0 scn 10 10 180 130 re f",
                       "<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB "
                       "/Coords [100 75 0 100 75 70] /Function " + std::string(kRedToBlue) +
                           " /Extend [true true] >> >> >> >>",
                       kBox);
    return pdf.Bytes();
}

std::string MultiplyWithTransparency() {
    RawPdf pdf;
    pdf.AddContentPage("1 1 0 rg 20 20 100 100 re f /M gs 0.3 1 0.3 rg 60 40 120 90 re f",
                       "<< /ExtGState << /M << /BM /Multiply /ca 0.7 >> >> >>", kBox);
    return pdf.Bytes();
}

// A red square through a luminosity mask whose group paints white through a second mask: only
// where both masks are white does red show.
std::string NestedSoftMasks() {
    RawPdf pdf;
    const int inner = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 150] "
                                    "/Group << /S /Transparency /CS /DeviceRGB >>",
                                    "1 g 60 30 120 100 re f");
    const int outer = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 150] "
                                    "/Group << /S /Transparency /CS /DeviceRGB >> /Resources << /ExtGState << /In "
                                    "<< /SMask << /S /Luminosity /G " + RawPdf::Ref(inner) + " >> >> >> >>",
                                    "/In gs 1 g 20 20 120 100 re f");
    pdf.AddContentPage("/Out gs 1 0 0 rg 10 10 180 130 re f",
                       "<< /ExtGState << /Out << /SMask << /S /Luminosity /G " + RawPdf::Ref(outer) + " >> >> >> >>",
                       kBox);
    return pdf.Bytes();
}

// A Type3 font of two glyphs, a coloured square and an uncoloured triangle.
std::string Type3ByHand() {
    RawPdf pdf;
    const int square = pdf.AddStream("", "1000 0 d0 0 0 1 rg 0 0 800 800 re f");
    const int triangle = pdf.AddStream("", "1000 0 0 0 1000 1000 d1 0 0 m 1000 0 l 500 1000 l f");
    const int font = pdf.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                             "/CharProcs << /sq " + RawPdf::Ref(square) + " /tr " + RawPdf::Ref(triangle) +
                             " >> /Encoding << /Type /Encoding /Differences [65 /sq /tr] >> /FirstChar 65 "
                             "/LastChar 66 /Widths [1000 1000] >>");
    pdf.AddContentPage("BT /T3 40 Tf 1 0 0 rg 20 30 Td (ABAB) Tj 0 50 Td (BA) Tj ET",
                       "<< /Font << /T3 " + RawPdf::Ref(font) + " >> >>", kBox);
    return pdf.Bytes();
}

// What ps2pdf makes of a PostScript Type3 font, as dvips writes bitmap fonts and plotting
// libraries their figures' text.
const char kType3PostScript[] = R"(%!PS
/SquareFont 10 dict def
SquareFont begin
/FontType 3 def
/FontMatrix [0.001 0 0 0.001 0 0] def
/FontBBox [0 0 1000 1000] def
/Encoding 256 array def
0 1 255 { Encoding exch /.notdef put } for
Encoding 65 /square put
Encoding 66 /bar put
/CharProcs 3 dict def
CharProcs begin
/.notdef { } def
/square { 0 0 moveto 800 0 lineto 800 800 lineto 0 800 lineto closepath fill } def
/bar { 100 0 moveto 300 0 lineto 300 1000 lineto 100 1000 lineto closepath fill } def
end
/BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch get exec } def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
end
/Squares SquareFont definefont pop
<< /PageSize [200 150] >> setpagedevice
/Squares findfont 40 scalefont setfont
0 0 1 setrgbcolor 20 20 moveto (ABAB) show
1 0 0 setrgbcolor 20 80 moveto (BAA) show
showpage
)";

// Text in an embedded TrueType font whose program is no font: MuPDF draws it with a substitute it
// cannot write into a PDF ("substitute font creation is not implemented yet").
std::string UnwritableFont() {
    RawPdf pdf;
    const int program = pdf.AddStream("", "garbage, not a font program");
    const int descriptor = pdf.Add("<< /Type /FontDescriptor /FontName /Foo /Flags 32 /FontFile2 " +
                                   RawPdf::Ref(program) + " >>");
    const int font =
        pdf.Add("<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor " + RawPdf::Ref(descriptor) + " >>");
    pdf.AddContentPage("BT /F1 30 Tf 20 60 Td (Hello) Tj ET 0 0 1 rg 140 100 40 40 re f",
                       "<< /Font << /F1 " + RawPdf::Ref(font) + " >> >>", kBox);
    return pdf.Bytes();
}

// Annotations as a viewer shows them: an appearance whose /Matrix and /BBox are fitted to its
// /Rect, a named form field, a square without an appearance (MuPDF makes one), an appearance
// whose dictionary does not say it is a form; a hidden one, one not for the screen and a field
// without a name do not show. The page is turned by /Rotate, and one annotation keeps its upright
// look (NoRotate).
std::string Annotations() {
    RawPdf pdf;
    const auto appearance = [&pdf](const std::string& colour) {
        return pdf.AddStream("/Type /XObject /Subtype /Form /BBox [10 10 90 30] /Matrix [1 0 0 1 5 5]",
                             colour + " rg 10 10 80 20 re f 0 g 10 10 10 20 re f");
    };
    const std::string red = RawPdf::Ref(appearance("1 0 0"));
    const std::string green = RawPdf::Ref(appearance("0 1 0"));
    const std::string blue = RawPdf::Ref(appearance("0 0 1"));
    const std::string bare = RawPdf::Ref(pdf.AddStream("/BBox [0 0 60 16]", "1 0 1 rg 0 0 60 16 re f"));
    std::string annots;
    for (const std::string& annotation :
         {"/Subtype /Square /Rect [20 20 100 40] /F 4 /AP << /N " + red + " >>",
          "/Subtype /Square /Rect [20 60 100 80] /F 2 /AP << /N " + green + " >>",
          "/Subtype /Square /Rect [20 90 100 110] /F 32 /AP << /N " + green + " >>",
          "/Subtype /Widget /FT /Btn /T (field) /Rect [110 20 190 60] /F 4 /AP << /N " + blue + " >>",
          "/Subtype /Widget /FT /Btn /Rect [110 70 190 90] /F 4 /AP << /N " + green + " >>",
          "/Subtype /Square /Rect [110 110 170 140] /F 20 /AP << /N " + red + " >>",
          std::string("/Subtype /Square /Rect [20 120 80 140] /F 4 /C [0 0 1] /IC [1 1 0] /BS << /W 3 >>"),
          "/Subtype /Square /Rect [120 92 180 108] /F 4 /AP << /N " + bare + " >>"})
        annots += RawPdf::Ref(pdf.Add("<< /Type /Annot " + annotation + " >>")) + " ";
    pdf.AddContentPage("0.8 g 0 0 200 150 re f", "<< >>", kBox, "/Rotate 90 /Annots [" + annots + "]");
    // MuPDF makes this page's missing appearance when the page loads, after the first page's
    // objects were copied.
    const int later = pdf.Add("<< /Type /Annot /Subtype /Square /Rect [20 20 80 60] /F 4 /C [1 0 0] >>");
    pdf.AddContentPage("", "<< >>", kBox, "/Annots [" + RawPdf::Ref(later) + "]");
    return pdf.Bytes();
}

struct Input {
    const char* name;
    std::function<void(const std::wstring& path)> write;
};

void PrintTo(const Input& row, std::ostream* os) { *os << row.name; }

std::function<void(const std::wstring&)> Bytes(std::string (*make)()) {
    return [make](const std::wstring& path) { WriteText(path, make()); };
}

// Content MuPDF meets errors in and draws past: the copy meets them again, which is no failure.
std::string ContentWithErrors() {
    RawPdf pdf;
    pdf.AddContentPage("1 0 0 rg 20 20 60 60 re f /NoSuch gs 1 2 3 4 5 6 7 cm 0 0 1 rg 100 60 60 60 re f "
                       "BT /NoFont 12 Tf (x) Tj ET 0 1 0 rg 120 10 40 30 re f",
                       "<< >>", kBox);
    return pdf.Bytes();
}

// Two layers: red in one the document hides, blue in one it shows.
void WriteHiddenLayer(const std::wstring& path) {
    RawPdf pdf;
    const int hidden = pdf.Add("<< /Type /OCG /Name (Hidden) >>");
    const int shown = pdf.Add("<< /Type /OCG /Name (Shown) >>");
    pdf.AddContentPage("/OC /H BDC 1 0 0 rg 20 20 60 60 re f EMC /OC /S BDC 0 0 1 rg 100 60 60 60 re f EMC",
                       "<< /Properties << /H " + RawPdf::Ref(hidden) + " /S " + RawPdf::Ref(shown) + " >> >>", kBox);
    std::string bytes = pdf.Bytes();
    // The catalogue gains its layers; the cross-reference offsets before it do not move.
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string layers = "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + RawPdf::Ref(hidden) + " " +
                               RawPdf::Ref(shown) + "] /D << /OFF [" + RawPdf::Ref(hidden) + "] >> >> >>";
    bytes.replace(bytes.find(catalog), catalog.size(), layers);
    WriteText(path, bytes);
}

void WritePostScriptType3(const std::wstring& path) {
    const std::wstring source = path + L".ps";
    WriteText(source, kType3PostScript);
    const ToolRun run = RunTool({"ps2pdf", WideToUtf8(source), WideToUtf8(path)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

const Input kInputs[] = {
    {"AxialShadingBySh", Bytes(AxialShadingBySh)},
    {"RadialShadingPattern", Bytes(RadialShadingPattern)},
    {"MultiplyWithTransparency", Bytes(MultiplyWithTransparency)},
    {"NestedSoftMasks", Bytes(NestedSoftMasks)},
    {"Type3ByHand", Bytes(Type3ByHand)},
    {"Type3FromPostScript", WritePostScriptType3},
    {"UnwritableFont", Bytes(UnwritableFont)},
    {"ContentWithErrors", Bytes(ContentWithErrors)},
    {"HiddenLayer", WriteHiddenLayer},
    {"Annotations", Bytes(Annotations)},
};

// An operation and what its output must look like, from the input's first page as drawn.
struct Redraw {
    const char* name;
    std::function<bool(const std::wstring& input, const std::wstring& output)> run;
    std::function<Picture(const Picture& input)> expected;
};

void PrintTo(const Redraw& row, std::ostream* os) { *os << row.name; }

Picture Turned(Picture picture, int quarterTurns) {
    for (int turn = 0; turn < quarterTurns; ++turn)
        picture = TurnedClockwise(picture);
    return picture;
}

std::function<bool(const std::wstring&, const std::wstring&)> Rotate(int quarterTurns) {
    return [quarterTurns](const std::wstring& in, const std::wstring& out) {
        return PdfRotatePages(in, out, quarterTurns);
    };
}

std::function<Picture(const Picture&)> TurnedBy(int quarterTurns) {
    return [quarterTurns](const Picture& input) { return Turned(input, quarterTurns); };
}

const CropRect kCrop = {20, 10, 140, 120};  // in points from the top-left corner as shown

const Redraw kRedraws[] = {
    {"Rotate0", Rotate(0), TurnedBy(0)},
    {"Rotate1", Rotate(1), TurnedBy(1)},
    {"Rotate2", Rotate(2), TurnedBy(2)},
    {"Rotate3", Rotate(3), TurnedBy(3)},
    {"Crop", [](const std::wstring& in, const std::wstring& out) { return PdfCropPages(in, out, &kCrop); },
     [](const Picture& input) { return Cut(input, 10, 5, 60, 55); }},
    {"OrganizeTurned",
     [](const std::wstring& in, const std::wstring& out) {
         PageRecord record;
         record.quarterTurns = 1;
         return PdfOrganizePages(out, {in}, {record});
     },
     TurnedBy(1)},
};

class RedrawFidelity : public SharedFixtureSuite<RedrawFidelity, std::tuple<Input, Redraw>> {
public:
    static void MakeFixtures(const TempFolder& fixtures) {
        for (const Input& input : kInputs)
            input.write(fixtures.File(Utf8ToWide(input.name) + L".pdf"));
    }
};

TEST_P(RedrawFidelity, OutputLooksLikeTheInputTurnedOrCut) {
    const Input& input = std::get<0>(GetParam());
    const Redraw& redraw = std::get<1>(GetParam());
    const Work work = WorkOn(input.name);
    ASSERT_TRUE(redraw.run(work.input, work.Output()));

    const Picture expected = redraw.expected(RenderPage(work.input, 0, kZoom));
    const Picture output = RenderPage(work.Output(), 0, kZoom);
    ASSERT_EQ(output.width, expected.width);
    ASSERT_EQ(output.height, expected.height);
    // A pixel's worth of antialiasing along edges, nothing more.
    EXPECT_LE(DifferentPixels(output, expected, 16), output.width * output.height / 100);
}

INSTANTIATE_TEST_SUITE_P(InputsAndRedraws, RedrawFidelity,
                         testing::Combine(testing::ValuesIn(kInputs), testing::ValuesIn(kRedraws)), JoinedNames());

// The appearances become the new page's own content: the page lists no annotation, and what the
// hidden and no-view annotations would show (green) stays out.
TEST(RedrawnAnnotations, BecomePartOfThePage) {
    TempFolder folder;
    const std::wstring input = folder.File(L"in.pdf");
    const std::wstring output = folder.File(L"out.pdf");
    WriteText(input, Annotations());
    ASSERT_TRUE(PdfRotatePages(input, output, 1));
    const mu::Document document = mu::OpenDocument(output);
    const mu::PdfDocument pdf = mu::PdfView(document);
    for (int index = 0; index < 2; ++index) {
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, pdf.get(), index);
        EXPECT_EQ(mu::Call(pdf_dict_get, page, PDF_NAME(Annots)), nullptr) << "page " << index + 1;
    }
    const Picture picture = RenderPage(document, 0);
    EXPECT_GT(CountShade(picture, Shade::Red), 1000);
    EXPECT_GT(CountShade(picture, Shade::Blue), 1000);
    EXPECT_EQ(CountShade(picture, Shade::Green), 0);
}

}  // namespace
