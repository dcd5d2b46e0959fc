// One PDF as a damaged or hostile file may be: its page count, the first and last page rendered
// and the file merged. Nothing crashes, leaks or hangs, the count is what can be loaded (every
// counted page renders or fails cleanly), and a merge holds exactly the counted pages.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/file_util.h"
#include "app/text_util.h"
#include "fuzz/fuzz_support.h"
#include "pdf/ops/merge_files.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/render_pages.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::Check;
    const fs::path& work = fuzz::ScratchFolder("pdf");
    const std::wstring input = Utf8ToWide((work / "input.pdf").string());
    const std::wstring merged = Utf8ToWide((work / "merged.pdf").string());
    const std::wstring pictures = Utf8ToWide((work / "pictures").string());
    std::error_code error;
    fs::remove_all(work / "pictures", error);
    fs::remove(work / "merged.pdf", error);
    Check(WriteFileReplacing(input, std::string(reinterpret_cast<const char*>(data), size)));

    const int count = PdfGetPageCount(input);
    Check(count >= 0);
    if (count == 0)
        return 0;

    PageRenderOptions options;
    options.outDir = pictures;
    options.width = 48;
    options.height = 48;
    for (const int page : {1, count}) {
        options.page = page;
        const std::vector<std::wstring> rendered = PdfRenderPagesToPng(input, options);
        Check(rendered.size() <= 1);
    }
    options.page = count + 1;
    Check(PdfRenderPagesToPng(input, options).empty());

    if (PdfMergeFiles(nullptr, {input}, merged))
        Check(PdfGetPageCount(merged) == count);
    else
        Check(!FileExists(merged));
    return 0;
}
