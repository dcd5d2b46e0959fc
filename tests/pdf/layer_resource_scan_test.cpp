// The resource scan: entry order through form XObjects, the fields of font, image and form
// entries, page numbers, inherited resources, damaged entries and circular forms.

#include <stdexcept>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/resource_scan.h"

using namespace layertest;
using namespace pdftest;

namespace {

// Keeps the resource names in scan order, so the tests can check order as well as content.
std::vector<std::string> RefNames(const std::vector<FontInfo>& list) {
    std::vector<std::string> names;
    for (const FontInfo& info : list)
        names.push_back(info.refName);
    return names;
}

// Writes a real 4 x 2 JPEG and returns its bytes, so that image 14's stream matches its /Width 4
// /Height 2 and the scan can detect it as JPEG.
std::string JpegBytes() {
    TempFolder folder;
    const std::wstring path = folder.File(L"i.jpg");
    WriteJpeg(path, 4, 2, 0x00FF00);
    return ReadBytes(path);
}

// Page 3: /Font F1 F2, /XObject Fm0 (form: /Font F3, /XObject Fm1 (form)), Im0 (JPEG image),
// Im1 (hex image in a Separation colour space).
std::string ScanPdf() {
    // Object 5's base name holds an escaped non-ASCII byte, form 6 has the matrix [2 0 0 2 10 10],
    // and image 15 uses the abbreviated keys /W /H /BPC /CS /F.
    return OnePagePdf(
        "/MediaBox [0 0 100 100] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> "
        "/XObject << /Fm0 6 0 R /Im0 14 0 R /Im1 15 0 R >> >>",
        {
            /* 4 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            /* 5 */ "<< /Type /Font /Subtype /TrueType /BaseFont /A#DCB /FontDescriptor 9 0 R "
                    "/Encoding << /BaseEncoding /MacRomanEncoding >> >>",
            /* 6 */ StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 50] /Matrix [2 0 0 2 10 10] "
                                 "/Resources << /Font << /F3 7 0 R >> /XObject << /Fm1 8 0 R >> >>",
                                 "/Fm1 Do"),
            /* 7 */ "<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /UniGB-UCS2-H "
                    "/DescendantFonts [10 0 R] >>",
            /* 8 */ StreamObject("/Type /XObject /Subtype /Form /Resources << >>", ""),
            /* 9 */ "<< /Type /FontDescriptor /FontFile2 11 0 R >>",
            /* 10 */ "<< /Type /Font /Subtype /CIDFontType0 /FontDescriptor 12 0 R >>",
            /* 11 */ StreamObject("", "not really a font"),
            /* 12 */ "<< /Type /FontDescriptor /FontFile3 13 0 R >>",
            /* 13 */ StreamObject("/Subtype /CIDFontType0C", "x"),
            /* 14 */ StreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                                  "/ColorSpace /DeviceRGB /Filter /DCTDecode /SMask 16 0 R",
                                  JpegBytes()),
            /* 15 */ StreamObject("/Type /XObject /Subtype /Image /W 2 /H 1 /BPC 8 "
                                  "/CS [/Separation /Spot [/ICCBased 17 0 R] 18 0 R] "
                                  "/F [/AHx]",
                                  "ff00>"),
            /* 16 */ StreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                                  "/ColorSpace /DeviceGray",
                                  std::string(8, '\xff')),
            /* 17 */ StreamObject("/N 4", ""),
            /* 18 */ "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>",
        });
}

TEST(ResourceScan, FontsOfThePageThenOfItsForms) {
    PdfDocTools tools(OpenPdf(ScanPdf()));
    // Kind 1 lists fonts: the page's F1 and F2 first, then F3 from form Fm0. The empty form Fm1
    // adds nothing.
    const std::vector<FontInfo> fonts = tools.GetPageResources(0, 1);
    ASSERT_EQ(RefNames(fonts), (std::vector<std::string>{"F1", "F2", "F3"}));

    EXPECT_EQ(fonts[0].xref, 4);
    EXPECT_EQ(fonts[0].name, "Helvetica");
    EXPECT_EQ(fonts[0].type, "Type1");
    EXPECT_EQ(fonts[0].ext, "n/a");
    EXPECT_EQ(fonts[0].encoding, "WinAnsiEncoding");

    // The base name is run through EscapeNameString, and the encoding comes from /BaseEncoding
    // when /Encoding is a dictionary. ext ttf follows from the descriptor's /FontFile2.
    EXPECT_EQ(fonts[1].xref, 5);
    EXPECT_EQ(fonts[1].name, "A\\0x220B");
    EXPECT_EQ(fonts[1].type, "TrueType");
    EXPECT_EQ(fonts[1].ext, "ttf");
    EXPECT_EQ(fonts[1].encoding, "MacRomanEncoding");

    // ext cid comes from the descendant font's descriptor, whose /FontFile3 has /Subtype
    // /CIDFontType0C.
    EXPECT_EQ(fonts[2].xref, 7);
    EXPECT_EQ(fonts[2].name, "Song");
    EXPECT_EQ(fonts[2].type, "Type0");
    EXPECT_EQ(fonts[2].ext, "cid");
    EXPECT_EQ(fonts[2].encoding, "UniGB-UCS2-H");
    // The scan does not fill simple, ordering, streamXref or glyphs for fonts, so they keep their
    // zero or empty defaults.
    for (const FontInfo& font : fonts) {
        EXPECT_EQ(font.simple, 0);
        EXPECT_EQ(font.ordering, 0);
        EXPECT_EQ(font.streamXref, 0);
        EXPECT_TRUE(font.glyphs.empty());
    }
}

TEST(ResourceScan, ImagesOnlyWithTheirFields) {
    PdfDocTools tools(OpenPdf(ScanPdf()));
    // Kind 2 lists only images, so the form Fm0 is not included. Width, height and bit depth are
    // read from the full keys as well as the abbreviated ones.
    const std::vector<FontInfo> images = tools.GetPageResources(0, 2);
    ASSERT_EQ(RefNames(images), (std::vector<std::string>{"Im0", "Im1"}));

    EXPECT_EQ(images[0].xref, 14);
    EXPECT_EQ(images[0].smask, 16);
    EXPECT_EQ(images[0].width, 4);
    EXPECT_EQ(images[0].height, 2);
    EXPECT_EQ(images[0].bpc, 8);
    EXPECT_EQ(images[0].colorSpace, "DeviceRGB");
    EXPECT_EQ(images[0].altColorSpace, "");
    EXPECT_EQ(images[0].filter, "DCTDecode");
    EXPECT_EQ(images[0].ext, "jpeg");

    EXPECT_EQ(images[1].xref, 15);
    EXPECT_EQ(images[1].smask, 0);
    EXPECT_EQ(images[1].width, 2);
    EXPECT_EQ(images[1].height, 1);
    EXPECT_EQ(images[1].bpc, 8);
    // For a Separation space, colorSpace is its family name and altColorSpace is the family of the
    // alternate space, here ICCBased. filter is the first name of the /F array.
    EXPECT_EQ(images[1].colorSpace, "Separation");
    EXPECT_EQ(images[1].altColorSpace, "ICCBased");
    EXPECT_EQ(images[1].filter, "AHx");
}

TEST(ResourceScan, FormsWithTheFormThatListsThem) {
    PdfDocTools tools(OpenPdf(ScanPdf()));
    // Kind 3 lists forms, and page -1 is the last (here the only) page. streamXref is the form
    // that lists the entry, and it is 0 for a form listed by the page itself.
    const std::vector<FontInfo> forms = tools.GetPageResources(-1, 3);
    ASSERT_EQ(RefNames(forms), (std::vector<std::string>{"Fm0", "Fm1"}));
    EXPECT_EQ(forms[0].xref, 6);
    EXPECT_EQ(forms[0].streamXref, 0);
    // The bbox is /BBox mapped through /Matrix: [0 0 100 50] scaled by 2 and shifted by 10 gives
    // [10 10 210 110]. Fm1 has no /BBox, so its box is infinite.
    EXPECT_EQ(forms[0].bbox.x0, 10);
    EXPECT_EQ(forms[0].bbox.y0, 10);
    EXPECT_EQ(forms[0].bbox.x1, 210);
    EXPECT_EQ(forms[0].bbox.y1, 110);
    EXPECT_EQ(forms[1].xref, 8);
    EXPECT_EQ(forms[1].streamXref, 6);
    EXPECT_TRUE(fz_is_infinite_rect(forms[1].bbox));
}

TEST(ResourceScan, UnknownKindListsNothing) {
    PdfDocTools tools(OpenPdf(ScanPdf()));
    // Kinds other than 1, 2 and 3 list nothing and do not throw.
    EXPECT_TRUE(tools.GetPageResources(0, 4).empty());
}

TEST(ResourceScan, PageNumbersCountFromTheEnd) {
    PdfDocTools tools(OpenPdf(PdfText({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /A 6 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /B 6 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /C 6 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    })));
    struct Case {
        int pno;
        const char* page;  // refName of the page's font, "" for "bad page number(s)"
    };
    // Negative numbers count from the end and are raised by the page count until they are no
    // longer negative. With three pages, -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and
    // then 2. Numbers of 3 or more are refused.
    for (const Case c : {Case{0, "A"}, Case{2, "C"}, Case{-1, "C"}, Case{-4, "C"}, Case{-3, "A"},
                         Case{3, ""}, Case{100, ""}}) {
        SCOPED_TRACE(c.pno);
        if (*c.page == '\0') {
            try {
                tools.GetPageResources(c.pno, 1);
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "bad page number(s)");
            }
        } else {
            EXPECT_EQ(RefNames(tools.GetPageResources(c.pno, 1)), std::vector<std::string>{c.page});
        }
    }
}

TEST(ResourceScan, DocumentWithoutPagesHasNoPageNumbers) {
    PdfDocTools tools(mu::Own(pdf_create_document));
    // With zero pages, no number can be valid, so 0, -1 and 1 all throw invalid_argument.
    for (const int pno : {0, -1, 1})
        EXPECT_THROW(tools.GetPageResources(pno, 1), std::invalid_argument);
}

TEST(ResourceScan, InheritedResourcesCountAndMissingOnesGiveNothing) {
    // The page has no /Resources of its own; the font S comes from the page tree. A page with no
    // resources anywhere gives an empty list without throwing.
    PdfDocTools inherited(OpenPdf(OnePagePdf("", {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"},
                                             "/Resources << /Font << /S 4 0 R >> >>")));
    const std::vector<FontInfo> fonts = inherited.GetPageResources(0, 1);
    ASSERT_EQ(RefNames(fonts), std::vector<std::string>{"S"});
    EXPECT_EQ(fonts[0].name, "Symbol");

    PdfDocTools bare(OpenPdf(OnePagePdf("")));
    EXPECT_TRUE(bare.GetPageResources(0, 1).empty());
}

TEST(ResourceScan, DamagedEntriesAreSkippedWithAMessage) {
    PdfDocTools tools(OpenPdf(OnePagePdf(
        "/Resources << /Font << /F9 12 /F1 4 0 R >> /XObject << /X 7 /Im 5 0 R >> >>",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
         "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 >>"})));
    // /F9 is a number instead of a reference. It is skipped with a MuPDF warning, which the
    // catcher collects, and the scan goes on to list F1.
    WarningCatcher catcher;
    EXPECT_EQ(RefNames(tools.GetPageResources(0, 1)), std::vector<std::string>{"F1"});
    EXPECT_EQ(catcher.Warnings(), std::vector<std::string>{"F9 is no font dict (0 0 R) "});

    // The image scan writes its messages to stderr. The direct number /X is skipped with a
    // message, but image object 5 is a dictionary without a stream and cannot be loaded. The scan
    // then stops with an error message and returns an empty list, so Im is not listed either.
    testing::internal::CaptureStderr();
    const std::vector<FontInfo> images = tools.GetPageResources(0, 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("' is no image dict ( 0 R)\n"), std::string::npos) << errors;
    // The image object is no stream: MuPDF cannot load it, the scan ends with what it had.
    EXPECT_NE(errors.find("Error during resource scanning: "), std::string::npos) << errors;
    EXPECT_TRUE(images.empty());
}

TEST(ResourceScan, FormThatContainsItselfIsEnteredOnce) {
    // Form 4 lists itself as /Self, ahead of a second form 6 that uses F3. The expected list is F1
    // and F2 with one circular-dependency warning.
    const std::string pdf = OnePagePdf(
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm0 4 0 R >> >>",
        {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                      "/Resources << /Font << /F2 5 0 R >> /XObject << /Self 4 0 R /Other 6 0 R >> >>",
                      ""),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
         StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F3 5 0 R >> >>",
                      "")});
    PdfDocTools tools(OpenPdf(pdf));
    // The scan is run twice on the same document, and the second run must give the same list and
    // warning as the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WarningCatcher catcher;
        EXPECT_EQ(RefNames(tools.GetPageResources(0, 1)), (std::vector<std::string>{"F1", "F2"}));
        EXPECT_EQ(catcher.Warnings(),
                  std::vector<std::string>{"Circular dependencies! Consider page cleaning."});
    }
}

TEST(ResourceScan, ResourcesSharedByPageAndFormAreNotEnteredTwice) {
    // Object 5 is the /Resources of both the page and its form Fm0. F1 is listed once, and a
    // circular-dependency warning is issued.
    const std::string pdf = OnePagePdf(
        "/Resources 5 0 R",
        {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 5 0 R", ""),
         "<< /Font << /F1 6 0 R >> /XObject << /Fm0 4 0 R >> >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
    PdfDocTools tools(OpenPdf(pdf));
    WarningCatcher catcher;
    EXPECT_EQ(RefNames(tools.GetPageResources(0, 1)), std::vector<std::string>{"F1"});
    EXPECT_EQ(catcher.Warnings(),
              std::vector<std::string>{"Circular dependencies! Consider page cleaning."});
    // No mark is left behind.
    EXPECT_FALSE(mu::Call(pdf_obj_marked,
                          mu::Own(pdf_load_object, tools.document.get(), 5).get()));
}

TEST(FontFileExtension, ByTheDescriptorsFontFile) {
    struct Case {
        const char* name;
        // The other objects are the same for every case: 6 is a descendant font using descriptor
        // 5, 7 an empty stream, 8 a /Type1C stream, 9 /OpenType, 10 a stream whose /Subtype is a
        // number, and 11 /CIDFontType0C.
        std::string font;  // object 4; its descriptor is object 5, a descendant object 6
        std::string descriptor;
        const char* ext;
    };
    const std::string file = "7 0 R";
    // /FontFile gives pfa and /FontFile2 gives ttf. /FontFile3 gives cff or otf from its /Subtype.
    // A missing or non-name subtype, a missing descriptor, or a descriptor without a file all give
    // n/a. A descendant font's /CIDFontType0C file gives cid.
    const Case cases[] = {
        {"Type1File", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile 7 0 R >>", "pfa"},
        {"TrueTypeFile", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile2 7 0 R >>", "ttf"},
        {"CompactFile", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile3 8 0 R >>", "cff"},
        {"OpenTypeFile", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile3 9 0 R >>", "otf"},
        {"FileWithoutSubtype", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile3 7 0 R >>", "n/a"},
        {"SubtypeThatIsNoName", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /FontFile3 10 0 R >>",
         "n/a"},
        {"DescendantWithCidFile", "<< /Type /Font /DescendantFonts [6 0 R] >>",
         "<< /FontFile3 11 0 R >>", "cid"},
        {"StandardFontWithoutDescriptor", "<< /Type /Font /BaseFont /Helvetica >>", "<< >>", "n/a"},
        {"DescriptorWithoutFile", "<< /Type /Font /FontDescriptor 5 0 R >>", "<< /Flags 4 >>", "n/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mu::PdfDocument document = OpenPdf(OnePagePdf(
            "", {c.font, c.descriptor, "<< /Type /Font /FontDescriptor 5 0 R >>", StreamObject("", ""),
                 StreamObject("/Subtype /Type1C", ""), StreamObject("/Subtype /OpenType", ""),
                 StreamObject("/Subtype 3", ""), StreamObject("/Subtype /CIDFontType0C", "")}));
        EXPECT_EQ(GetFontFileExtension(document.get(), 4), c.ext);
    }
    const mu::PdfDocument document = OpenPdf(OnePagePdf(""));
    // Xref 0 gives n/a without throwing.
    EXPECT_EQ(GetFontFileExtension(document.get(), 0), "n/a");
}

TEST(FirstFreeResourceName, SkipsNamesInUse) {
    // The page uses the form /fzFrm0, the image /fzImg0 and a font whose base name is fzFrm1.
    PdfDocTools tools(OpenPdf(OnePagePdf(
        "/Resources << /XObject << /fzFrm0 4 0 R /fzImg0 5 0 R >> /Font << /F1 6 0 R >> >>",
        {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""),
         StreamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      std::string(1, '\0')),
         "<< /Type /Font /Subtype /Type1 /BaseFont /fzFrm1 >>"})));
    // Collects forms, then images, then fonts from one scan each, so every kind of name on the
    // page is in the list.
    std::vector<FontInfo> inUse;
    for (const int kind : {3, 2, 1})
        for (FontInfo& entry : tools.GetPageResources(0, kind))
            inUse.push_back(std::move(entry));
    // With the flag set, the font's base name fzFrm1 also blocks a name, so the first free one is
    // fzFrm2. Without it, only resource names count, giving fzFrm1. fzImg0 is taken, so fzImg1 is
    // free, and an empty list gives the number 0.
    EXPECT_EQ(FirstFreeResourceName("fzFrm", inUse, true), "fzFrm2");
    EXPECT_EQ(FirstFreeResourceName("fzFrm", inUse, false), "fzFrm1");
    EXPECT_EQ(FirstFreeResourceName("fzImg", inUse, false), "fzImg1");
    EXPECT_EQ(FirstFreeResourceName("fzImg", {}, false), "fzImg0");
}

TEST(ImageTypeName, ByMuPdfsNames) {
    // Maps MuPDF image type constants to extension names. FZ_IMAGE_UNKNOWN and values outside the
    // known range, on either side, all give n/a.
    EXPECT_EQ(ImageTypeName(FZ_IMAGE_JPEG), "jpeg");
    EXPECT_EQ(ImageTypeName(FZ_IMAGE_JBIG2), "jb2");
    EXPECT_EQ(ImageTypeName(FZ_IMAGE_FLATE), "flate");
    EXPECT_EQ(ImageTypeName(FZ_IMAGE_TIFF), "tiff");
    EXPECT_EQ(ImageTypeName(FZ_IMAGE_UNKNOWN), "n/a");
    EXPECT_EQ(ImageTypeName(FZ_IMAGE_TIFF + 1), "n/a");
    EXPECT_EQ(ImageTypeName(-1), "n/a");
}

}  // namespace
