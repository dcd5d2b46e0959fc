// What MuPDF holds for one operation stays under one ceiling, however the file leads it there: an
// operation that would pass it fails with its failure result and writes nothing, and the next
// operation works as before.

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "app/text_util.h"
#include "hostile_operations.h"
#include "operation_suites.h"
#include "pdf/mu/context.h"
#include "pdf/mu/memory_ceiling.h"
#include "pdf/ops/export_images.h"
#include "pdf_test_support.h"
#include "tests/fixtures/raw_pdf.h"

using namespace pdftest;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Deflates `data` whole.
std::string Deflate(const std::string& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(length);
    return out;
}

// A page that shows text in MuPDF's own Helvetica (a CFF program) with `paddingMegabytes` MB of
// zero bytes after the program, which MuPDF reads whole wherever the page is drawn or the file is
// rewritten; the font still reads well. With `imageSide`, an image object of that many grey pixels
// a side that no page draws (image export decodes it whole).
std::string PdfWithLargeFont(size_t paddingMegabytes, int imageSide) {
    int length = 0;
    const unsigned char* helvetica = mu::Call(fz_lookup_base14_font, "Helvetica", &length);
    std::string program(reinterpret_cast<const char*>(helvetica), static_cast<size_t>(length));
    program.resize(program.size() + paddingMegabytes * kMiB, '\0');
    rawpdf::RawPdf pdf;
    const int file = pdf.AddStream("/Subtype /Type1C /Filter /FlateDecode", Deflate(program));
    const int descriptor = pdf.Add("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [0 -200 1000 900] "
                                   "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 " +
                                   rawpdf::RawPdf::Ref(file) + " >>");
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 65 "
                             "/Widths [667] /FontDescriptor " +
                             rawpdf::RawPdf::Ref(descriptor) + " >>");
    pdf.AddContentPage("BT /F0 12 Tf 20 100 Td (A) Tj ET", "<< /Font << /F0 " + rawpdf::RawPdf::Ref(font) + " >> >>");
    const size_t pixels = static_cast<size_t>(imageSide) * static_cast<size_t>(imageSide);
    pdf.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(imageSide) + " /Height " +
                      std::to_string(imageSide) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                  Deflate(std::string(pixels, '\0')));
    return pdf.Bytes();
}

std::vector<OperationCase> EveryOperation() {
    std::vector<OperationCase> rows = HostileOperations();
    rows.push_back({"ExportImages", [](auto& in, auto& folder) {
                        return PdfExportImages(in, folder.Path()).status == ExportStatus::Written;
                    }});
    return rows;
}

// The ceiling lowered to 24 MB: a font of 32 MB and an image of 25 MB pass it, a plain page does not.
constexpr size_t kLoweredCeiling = 24 * kMiB;

class OperationPastTheCeiling : public testing::TestWithParam<OperationCase> {};

TEST_P(OperationPastTheCeiling, FailsWithNothingWrittenAndTheNextOneWorks) {
    TempFolder folder;
    WriteSeal(folder);
    const std::wstring input = folder.File(L"large.pdf");
    WriteText(input, PdfWithLargeFont(32, 5000));
    const std::wstring sound = folder.File(L"sound.pdf");
    rawpdf::RawPdf plain;
    const int image = plain.AddStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                      "/BitsPerComponent 8",
                                      std::string(4, '\x80'));
    plain.AddContentPage("q 100 0 0 100 20 20 cm /Im0 Do Q", "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>");
    plain.Write(WideToUtf8(sound));
    TempFolder next;
    WriteSeal(next);
    {
        const mu::MemoryCeilingForTest lowered(kLoweredCeiling);
        ExpectRefusedWithNothingWritten(GetParam(), input, folder);
        // The same operation goes on to work, under the same ceiling, on a file within it.
        EXPECT_TRUE(GetParam().run(sound, next));
    }
    // And at the real ceiling the large file is no trouble.
    TempFolder after;
    WriteSeal(after);
    ExpectDoneWithinBounds(GetParam(), input, after);
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationPastTheCeiling, testing::ValuesIn(EveryOperation()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryCeilingGrowth, ABlockGrownAnEntryAtATimeMovesRarely) {
    // MuPDF grows its object table one entry for each object a file adds: a copy at every entry
    // makes adding n objects take time in the square of n.
    const mu::OperationMemory memory;
    void* block = mu::Call(fz_malloc, size_t{16});
    int moves = 0;
    for (size_t entries = 2; entries <= 20000; ++entries) {
        void* grown = mu::Call(fz_realloc, block, entries * 16);
        moves += grown != block ? 1 : 0;
        block = grown;
    }
    static_cast<unsigned char*>(block)[20000 * 16 - 1] = 1;  // the whole block is there
    mu::Call(fz_free, block);
    EXPECT_LT(moves, 64);
}

// ---- the account at its edge, with a ceiling of one mebibyte

// Each block carries a header of this many bytes, charged with it; an account holds one byte for
// the scope that charges to it.
constexpr size_t kHeader = 16;
constexpr size_t kScope = 1;
constexpr size_t kSmallCeiling = kMiB;

// Whether MuPDF gets a block of `size` bytes; a block it gets is freed.
bool Allocates(size_t size) {
    try {
        mu::Call(fz_free, mu::Call(fz_malloc, size));
        return true;
    } catch (const mu::Error&) {
        return false;
    }
}

// What an account holds is exact only when this thread's MuPDF context is made before it.
void MakeContext() { mu::Ctx(); }

bool Refused() {
    try {
        mu::RefuseIfCeilingReached();
        return false;
    } catch (const mu::Error&) {
        return true;
    }
}

TEST(MemoryCeilingEdge, AnAllocationThatReachesTheCeilingExactlySucceeds) {
    MakeContext();
    const mu::MemoryCeilingForTest lowered(kSmallCeiling);
    const mu::OperationMemory memory;
    EXPECT_TRUE(Allocates(kSmallCeiling - kScope - kHeader));
    EXPECT_FALSE(Refused());
    EXPECT_FALSE(Allocates(kSmallCeiling - kScope - kHeader + 1));
    EXPECT_TRUE(Refused());
}

TEST(MemoryCeilingEdge, GrowingToExactlyWhatFitsSucceedsWithoutRefusingTheOperation) {
    // A block grown gets half again the room it had when that fits; when only the size asked for
    // fits, it gets that, and the operation is not marked refused.
    MakeContext();
    const mu::MemoryCeilingForTest lowered(kSmallCeiling);
    const mu::OperationMemory memory;
    const size_t first = 800 * 1024;                               // room to spare: 1.2 MB, past the ceiling
    const size_t grown = kSmallCeiling - kScope - kHeader;         // the account exactly at the ceiling
    void* block = mu::Call(fz_malloc, first);
    void* moved = nullptr;
    EXPECT_NO_THROW(moved = mu::Call(fz_realloc, block, grown));
    if (moved != nullptr) {
        static_cast<unsigned char*>(moved)[grown - 1] = 1;
        block = moved;
    }
    EXPECT_FALSE(Refused());
    mu::Call(fz_free, block);
    EXPECT_FALSE(Refused());
}

TEST(MemoryCeilingEdge, ABlockGrownUnderAnotherOperationStaysChargedToItsOwn) {
    // A worker's operation makes a block and ends; it is grown while another operation is current.
    MakeContext();
    const mu::MemoryCeilingForTest lowered(kSmallCeiling);
    void* block = nullptr;
    std::thread maker([&] {
        // The thread's context is charged to the operation: what the program holds outside
        // operations (earlier tests' fonts in the store) may already pass the lowered ceiling.
        const mu::OperationMemory memory;
        MakeContext();
        block = mu::Call(fz_malloc, size_t{100 * 1024});
    });
    maker.join();
    ASSERT_NE(block, nullptr);

    const mu::OperationMemory current;
    // 700 KB more, charged to the maker's account: the current operation still has its whole
    // ceiling, which it would not have were the growth charged to it.
    block = mu::Call(fz_realloc, block, size_t{800 * 1024});
    EXPECT_TRUE(Allocates(800 * 1024));
    EXPECT_FALSE(Refused());
    // Grown past the maker's ceiling: refused, though the current operation has room for it.
    EXPECT_THROW(mu::Call(fz_realloc, block, kSmallCeiling), mu::Error);
    EXPECT_FALSE(Refused()) << "the refusal is the maker's, not this operation's";
    mu::Call(fz_free, block);
    EXPECT_TRUE(Allocates(kSmallCeiling - kScope - kHeader));
}

}  // namespace
