// Pictures a page draws keep the picture budget by what their decoders will take, judged from the
// headers before MuPDF draws them: openjpeg (JPEG 2000) and libjpeg (a JPEG read in several scans)
// allocate outside MuPDF's allocator, so the memory ceiling never sees what they hold. A document
// that draws such a picture, wherever it is drawn from, is refused as damaged when it is opened;
// image export, which draws no page, leaves just that image out and counts it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/mu/document.h"
#include "pdf/mu/picture_budget.h"
#include "pdf/ops/export_images.h"
#include "pdf_test_support.h"
#include "picture_fixtures.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;
using rawpdf::RawPdf;

namespace {

// A picture as an image XObject declaring 10 x 10 pixels, whatever its data declares.
struct Picture {
    const char* name;
    std::string filter;
    std::string data;
};

int AddPicture(RawPdf& pdf, const Picture& picture) {
    return pdf.AddStream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /Filter " + picture.filter,
                         picture.data);
}

// The picture of a 772-byte file that made pages to images hold 2.1 GB for 35 s.
const Picture kJpx12000 = {"Jpx12000Square", "/JPXDecode", J2kDeclaring(12000, 12000, 0, 0, 3)};
// A progressive JPEG whose coefficients libjpeg keeps take 2.4 GB.
const Picture kProgressiveJpeg20000 = {"ProgressiveJpeg20000Square", "/DCTDecode", JpegDeclaring(20000, 20000, 3)};
// Just over the budget: 8,200 x 8,200 pixels, and 269 MB of coefficients. Cheap enough that a
// missing check shows as a run that succeeds, not as gigabytes.
const Picture kJpxOverBudget = {"JpxJustOverTheBudget", "/JPXDecode", J2kDeclaring(8200, 8200)};
const Picture kJpegOverBudget = {"ProgressiveJpegJustOverTheBudget", "/DCTDecode", JpegDeclaring(6700, 6700, 3)};
// `bytes` in hexadecimal, as /ASCIIHexDecode reads them.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex + ">";
}

// MuPDF undoes the filters before the JPEG's, and hands libjpeg what they give.
const Picture kJpegUnderHex = {"ProgressiveJpegUnderAnotherFilter", "[/ASCIIHexDecode /DCTDecode]",
                               Hex(JpegDeclaring(20000, 20000, 3))};

// Where a page draws picture object `image` from, at 100 x 100 points.
struct Placement {
    const char* name;
    std::function<void(RawPdf& pdf, int image)> add;
};

const std::string kDrawImage = "q 100 0 0 100 50 50 cm /Im0 Do Q";

std::string ImageResources(int image) { return "<< /XObject << /Im0 " + RawPdf::Ref(image) + " >> >>"; }

int AddForm(RawPdf& pdf, int image) {
    return pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + ImageResources(image),
                         kDrawImage);
}

const Placement kPlacements[] = {
    {"PageContent", [](RawPdf& pdf, int image) { pdf.AddContentPage(kDrawImage, ImageResources(image)); }},
    {"Form",
     [](RawPdf& pdf, int image) {
         pdf.AddContentPage("/F0 Do", "<< /XObject << /F0 " + RawPdf::Ref(AddForm(pdf, image)) + " >> >>");
     }},
    {"TilingPattern",
     [](RawPdf& pdf, int image) {
         const int pattern = pdf.AddStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 200] "
                                           "/XStep 200 /YStep 200 /Resources " + ImageResources(image),
                                           kDrawImage);
         pdf.AddContentPage("/Pattern cs /P0 scn 0 0 200 200 re f",
                            "<< /Pattern << /P0 " + RawPdf::Ref(pattern) + " >> >>");
     }},
    {"SoftMaskGroup",
     [](RawPdf& pdf, int image) {
         const int group = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                                         "/Group << /S /Transparency /CS /DeviceRGB >> /Resources " + ImageResources(image),
                                         kDrawImage);
         pdf.AddContentPage("/G0 gs 0 0 1 rg 0 0 200 200 re f",
                            "<< /ExtGState << /G0 << /SMask << /S /Luminosity /G " + RawPdf::Ref(group) +
                                " >> >> >> >>");
     }},
    {"SoftMaskOfAnImage",
     [](RawPdf& pdf, int image) {
         const int shown = pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                         "/BitsPerComponent 8 /SMask " + RawPdf::Ref(image),
                                         std::string(4, '\x80'));
         pdf.AddContentPage(kDrawImage, ImageResources(shown));
     }},
    {"Type3Glyph",
     [](RawPdf& pdf, int image) {
         const int glyph = pdf.AddStream("", "1000 0 d0 q 1000 0 0 1000 0 0 cm /Im0 Do Q");
         const int font = pdf.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
                                  "0.001 0 0] /CharProcs << /g " + RawPdf::Ref(glyph) +
                                  " >> /Encoding << /Type /Encoding /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
                                  "/Widths [1000] /Resources " + ImageResources(image) + " >>");
         pdf.AddContentPage("BT /T0 100 Tf 50 50 Td (A) Tj ET", "<< /Font << /T0 " + RawPdf::Ref(font) + " >> >>");
     }},
    {"AnnotationAppearance",
     [](RawPdf& pdf, int image) {
         const int appearance = AddForm(pdf, image);
         const int annotation = pdf.Add("<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4 /AP << /N " +
                                        RawPdf::Ref(appearance) + " >> >>");
         pdf.AddContentPage("", "<< >>", "0 0 200 200", "/Annots [" + RawPdf::Ref(annotation) + "]");
     }},
};

void PrintTo(const Picture& row, std::ostream* os) { *os << row.name; }
void PrintTo(const Placement& row, std::ostream* os) { *os << row.name; }

std::string PageDrawing(const Picture& picture, const Placement& placement) {
    RawPdf pdf;
    placement.add(pdf, AddPicture(pdf, picture));
    return pdf.Bytes();
}

class DrawnPictureOverBudget : public testing::TestWithParam<std::tuple<Picture, Placement>> {};

TEST_P(DrawnPictureOverBudget, RefusesTheDocumentAtOpen) {
    TempFolder folder;
    const std::wstring input = folder.File(L"picture.pdf");
    WriteText(input, PageDrawing(std::get<0>(GetParam()), std::get<1>(GetParam())));
    EXPECT_THROW(mu::OpenDocument(input), mu::PictureTooLarge);
}

// The codestream's size marker 100 KB into the data, past a box openjpeg passes over.
const Picture kJp2WithALongBoxFirst = {
    "Jp2WithItsCodestreamAfterALongBox", "/JPXDecode",
    Box("jP  ", std::string("\x0D\x0A\x87\x0A", 4)) + Box("ftyp", std::string("jp2 ") + Be32(0) + "jp2 ") +
        Box("uuid", std::string(100000, 'u')) + Box("jp2c", J2kDeclaring(12000, 12000, 0, 0, 3))};

// MuPDF decodes a JPEG wherever it stands among the filters.
const Picture kJpegUnderLaterFilter = {"ProgressiveJpegWithAFilterAfterIt", "[/DCTDecode /FlateDecode]",
                                       JpegDeclaring(20000, 20000, 3)};

const Picture kHugePictures[] = {kJpx12000, kJp2WithALongBoxFirst, kProgressiveJpeg20000, kJpegUnderHex,
                                 kJpegUnderLaterFilter};

INSTANTIATE_TEST_SUITE_P(Cases, DrawnPictureOverBudget,
                         testing::Combine(testing::ValuesIn(kHugePictures), testing::ValuesIn(kPlacements)),
                         JoinedNames());

class DrawnPictureWithinBudget : public testing::TestWithParam<std::tuple<Picture, Placement>> {};

TEST_P(DrawnPictureWithinBudget, IsDrawn) {
    TempFolder folder;
    const std::wstring input = folder.File(L"picture.pdf");
    WriteText(input, PageDrawing(std::get<0>(GetParam()), std::get<1>(GetParam())));
    PageRenderOptions options;
    options.outDir = folder.Path();
    options.width = options.height = 100;
    EXPECT_EQ(PdfRenderPagesToPng(input, options).size(), 1u);
}

const Picture kFittingPictures[] = {
    {"Jpx1000Square", "/JPXDecode", J2kDeclaring(1000, 1000, 0, 0, 3)},
    {"ProgressiveJpegSubsampledWithinTheBudget", "/DCTDecode", JpegDeclaring(8000, 8000, 3, {0xC2, 0, 0x22})},
    // libjpeg keeps a few rows of a JPEG it reads in one scan, however large.
    {"BaselineJpeg20000Square", "/DCTDecode", JpegDeclaring(20000, 20000, 3, {0xC0})},
};

INSTANTIATE_TEST_SUITE_P(Cases, DrawnPictureWithinBudget,
                         testing::Combine(testing::ValuesIn(kFittingPictures), testing::Values(kPlacements[0])),
                         JoinedNames());

TEST(DrawnPictureWithinBudget, AHugePictureNoContentNamesIsNotJudged) {
    RawPdf pdf;
    const int image = AddPicture(pdf, kJpx12000);
    pdf.AddContentPage("0 0 1 rg 0 0 100 100 re f", ImageResources(image));
    TempFolder folder;
    const std::wstring input = folder.File(L"picture.pdf");
    WriteText(input, pdf.Bytes());
    EXPECT_NO_THROW(mu::OpenDocument(input));
}

// A page that draws an inline image declaring 10 x 10 pixels, whose data is `data` under `filter`.
std::string PageWithInlineImage(const std::string& filter, const std::string& data) {
    RawPdf pdf;
    pdf.AddContentPage("q 100 0 0 100 50 50 cm BI /W 10 /H 10 /CS /RGB /BPC 8 " + filter + " ID " + data + " EI Q");
    return pdf.Bytes();
}

struct InlineCase {
    const char* name;
    std::string filter;
    std::string data;
    bool refused;
};

const InlineCase kInlineImages[] = {
    {"ProgressiveJpeg20000Square", "/F /DCT", JpegDeclaring(20000, 20000, 3), true},
    {"ProgressiveJpegFilterInAnArray", "/Filter [/DCTDecode]", JpegDeclaring(20000, 20000, 3), true},
    {"ProgressiveJpegAfterALineEnd", "/F /DCT", "\n" + JpegDeclaring(20000, 20000, 3), true},
    {"JpegWithAScanPerComponent", "/F /DCT", JpegDeclaring(20000, 20000, 3, {0xC0, 1}), true},
    {"BaselineJpeg20000Square", "/F /DCT", JpegDeclaring(20000, 20000, 3, {0xC0}), false},
    {"SmallProgressiveJpeg", "/F /DCT", JpegDeclaring(100, 100, 3), false},
};

void PrintTo(const InlineCase& row, std::ostream* os) { *os << row.name; }

class InlineJpeg : public testing::TestWithParam<InlineCase> {};

TEST_P(InlineJpeg, IsJudgedByWhatLibjpegKeeps) {
    const InlineCase& row = GetParam();
    TempFolder folder;
    const std::wstring input = folder.File(L"inline.pdf");
    WriteText(input, PageWithInlineImage(row.filter, row.data));
    if (row.refused)
        EXPECT_THROW(mu::OpenDocument(input), mu::PictureTooLarge);
    else
        EXPECT_NO_THROW(mu::OpenDocument(input));
}

INSTANTIATE_TEST_SUITE_P(Cases, InlineJpeg, testing::ValuesIn(kInlineImages),
                         [](const auto& info) { return std::string(info.param.name); });

struct DrawnFile {
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(const DrawnFile& row, std::ostream* os) { *os << row.name; }

// Every operation that saves or draws what it reads fails quickly and writes nothing: the picture
// is refused before the page is drawn, by the operation or by the check of the file it wrote.
class DocumentDrawingPictureOverBudget : public testing::TestWithParam<std::tuple<DrawnFile, OperationCase>> {};

TEST_P(DocumentDrawingPictureOverBudget, FailsWithNothingWritten) {
    TempFolder folder;
    const std::wstring input = folder.File(L"picture.pdf");
    WriteText(input, std::get<0>(GetParam()).bytes());
    WriteSeal(folder);
    ExpectRefusedWithNothingWritten(std::get<1>(GetParam()), input, folder);
}

const DrawnFile kJustOverBudget[] = {
    {kJpxOverBudget.name, [] { return PageDrawing(kJpxOverBudget, kPlacements[0]); }},
    {kJpegOverBudget.name, [] { return PageDrawing(kJpegOverBudget, kPlacements[0]); }},
    {"InlineProgressiveJpegJustOverTheBudget", [] { return PageWithInlineImage("/F /DCT", kJpegOverBudget.data); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DocumentDrawingPictureOverBudget,
                         testing::Combine(testing::ValuesIn(kJustOverBudget),
                                          testing::ValuesIn(SavingAndDrawingOperations())),
                         JoinedNames());

class ExportOfDrawnPictureOverBudget : public testing::TestWithParam<Picture> {};

TEST_P(ExportOfDrawnPictureOverBudget, LeavesJustThatImageOut) {
    RawPdf pdf;
    const int huge = AddPicture(pdf, GetParam());
    const int small = pdf.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8",
                                    std::string(4, '\x80'));
    pdf.AddContentPage(kDrawImage + " q 10 0 0 10 0 0 cm /Im1 Do Q",
                       "<< /XObject << /Im0 " + RawPdf::Ref(huge) + " /Im1 " + RawPdf::Ref(small) + " >> >>");
    TempFolder folder;
    const std::wstring input = folder.File(L"picture.pdf");
    WriteText(input, pdf.Bytes());
    ExportResult result;
    const CallCost cost = MeasureCall([&] { result = PdfExportImages(input, folder.File(L"out")); });
    EXPECT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(result.skipped, 1);
    ExpectWithinBounds(cost);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportOfDrawnPictureOverBudget,
                         testing::Values(kJpx12000, kProgressiveJpeg20000, kJpegOverBudget),
                         [](const auto& info) { return std::string(info.param.name); });

// What libjpeg keeps for the whole picture, read from the headers as libjpeg reads them.
struct JpegCase {
    const char* name;
    std::string bytes;
    int64_t wholePictureBytes;
};

const std::string kProgressive = JpegDeclaring(8000, 8000, 3);
constexpr int64_t kProgressiveBytes = int64_t{3} * 1000 * 1000 * 128;

// `jpeg` with `segment` put in after its start marker.
std::string WithAfterStart(const std::string& jpeg, const std::string& segment) {
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

const JpegCase kJpegs[] = {
    {"Progressive", kProgressive, kProgressiveBytes},
    {"ProgressiveArithmetic", JpegDeclaring(8000, 8000, 3, {0xCA}), kProgressiveBytes},
    {"BaselineInOneScan", JpegDeclaring(8000, 8000, 3, {0xC0}), 0},
    {"ExtendedInOneScan", JpegDeclaring(8000, 8000, 3, {0xC1}), 0},
    {"BaselineWithAScanPerComponent", JpegDeclaring(8000, 8000, 3, {0xC0, 1}), kProgressiveBytes},
    // Luma sampled twice across and down: its blocks in groups of two, the chroma's a quarter.
    {"ProgressiveSubsampled", JpegDeclaring(8000, 8000, 3, {0xC2, 0, 0x22}), (1000 * 1000 + 2 * 500 * 500) * 128},
    {"ProgressiveRoundedUpToWholeBlocks", JpegDeclaring(9, 17, 1), 2 * 3 * 128},
    {"ProgressiveGrey", JpegDeclaring(800, 80, 1), 100 * 10 * 128},
    {"AfterLineEnds", "\r\n" + kProgressive, kProgressiveBytes},
    {"AfterAnApplicationSegment", WithAfterStart(kProgressive, std::string("\xFF\xE1", 2) + Be16(60002) + std::string(60000, 'x')),
     kProgressiveBytes},
    {"AfterFillBytes", WithAfterStart(kProgressive, std::string(5, '\xFF') + std::string("\xFE", 1) + Be16(4) + "ab"),
     kProgressiveBytes},
    {"AfterGarbageBetweenSegments", WithAfterStart(kProgressive, "garbage"), kProgressiveBytes},
    // What libjpeg refuses before it allocates anything.
    {"Lossless", JpegDeclaring(8000, 8000, 3, {0xC3}), 0},
    {"WiderThanLibjpegReads", JpegDeclaring(65501, 8, 1), 0},
    {"NoHeight", JpegDeclaring(8000, 0, 1), 0},
    {"NoStartMarker", kProgressive.substr(2), 0},
    {"EndBeforeAnyScan", WithAfterStart(kProgressive, std::string("\xFF\xD9", 2)), 0},
    {"CutBeforeTheScan", kProgressive.substr(0, kProgressive.find("\xFF\xDA")), 0},
    {"SecondFrame", WithAfterStart(kProgressive, kProgressive.substr(kProgressive.find("\xFF\xC2"), 2 + 17)), 0},
    {"NoJpegAtAll", "not a picture", 0},
};

void PrintTo(const JpegCase& row, std::ostream* os) { *os << row.name; }

class JpegHeaderReading : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegHeaderReading, GivesWhatLibjpegKeepsOfTheWholePicture) {
    const JpegCase& row = GetParam();
    const auto* data = reinterpret_cast<const unsigned char*>(row.bytes.data());
    mu::JpegHeader whole;
    whole.Feed(data, row.bytes.size());
    EXPECT_EQ(whole.WholePictureBytes(), row.wholePictureBytes);
    // The same read a byte at a time, as a stream may hand it over.
    mu::JpegHeader piecewise;
    for (size_t i = 0; i < row.bytes.size() && piecewise.Feed(data + i, 1); ++i) {
    }
    EXPECT_EQ(piecewise.WholePictureBytes(), row.wholePictureBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegHeaderReading, testing::ValuesIn(kJpegs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
