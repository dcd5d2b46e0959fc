// One PDF as a damaged or hostile file may be, through the operations that rewrite or take apart
// its pages: compression, watermark removal, page numbers, several pages per sheet, stamping and
// image export. Nothing crashes, leaks or hangs; an operation that fails leaves no output, and one
// that succeeds leaves an output that opens with the pages it should hold.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/file_util.h"
#include "app/static_tables.h"
#include "app/text_util.h"
#include "fuzz/fuzz_support.h"
#include "pdf/mu/handles.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/compress.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/insert_images.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/remove_watermark.h"

namespace fs = std::filesystem;

namespace {

// A small opaque picture to stamp, written once.
std::wstring StampPicture(const fs::path& work) {
    const fs::path path = work / "seal.png";
    const mu::Pixmap pixmap = mu::Own(fz_new_pixmap, mu::Call(fz_device_rgb), 8, 8,
                                      static_cast<fz_separations*>(nullptr), 0);
    mu::Call(fz_clear_pixmap_with_value, pixmap.get(), 0x80);
    mu::Call(fz_save_pixmap_as_png, pixmap.get(), path.c_str());
    return Utf8ToWide(path.string());
}

// A failed operation leaves nothing; a finished one a PDF of `pages` pages.
void CheckOutput(bool succeeded, const std::wstring& output, int pages) {
    using fuzz::Check;
    if (!succeeded) {
        Check(!FileExists(output));
        return;
    }
    Check(PdfGetPageCount(output) == pages);
    std::error_code error;
    fs::remove(WideToUtf8(output), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::Check;
    const fs::path& work = fuzz::ScratchFolder("operations");
    static const std::wstring picture = StampPicture(work);
    const std::wstring input = Utf8ToWide((work / "input.pdf").string());
    const std::wstring output = Utf8ToWide((work / "output.pdf").string());
    const std::wstring exports = Utf8ToWide((work / "exports").string());
    std::error_code error;
    fs::remove(work / "output.pdf", error);
    fs::remove_all(work / "exports", error);
    Check(WriteFileReplacing(input, std::string(reinterpret_cast<const char*>(data), size)));

    const int count = PdfGetPageCount(input);
    Check(count >= 0);

    const ExportResult exported = PdfExportImages(input, exports);
    if (exported.status == ExportStatus::Written)
        Check(exported.files > 0 && fs::is_directory(WideToUtf8(exported.folder)));
    else
        Check(!fs::exists(work / "exports" / "input"));
    if (count == 0)
        return 0;

    CheckOutput(PdfCompress(input, output), output, count);
    CheckOutput(PdfRemoveWatermark(input, output), output, count);
    const PageNumberPosition position = 3;
    const PageNumberFormat format = 1;
    CheckOutput(PdfAddPageNumbers(input, output, &position, &format, 20, 20, "china-ss"), output, count);

    NUpOptions sheets;
    sheets.paper = &kPaperSizes.at(4);
    sheets.rows = 2;
    sheets.cols = 2;
    CheckOutput(PdfMergeToOnePage({input}, output, sheets), output, (count + 3) / 4);

    CheckOutput(PdfInsertImages(input, {{picture, 1, 10, 10, 40, 40}, {picture, count, 20, 20, 30, 30}}, output),
                output, count);
    return 0;
}
