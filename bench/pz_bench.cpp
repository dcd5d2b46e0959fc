// Command-line front of the benchmarks: generates inputs and runs one document operation per
// call, so bench/run.sh can time it beside mutool and qpdf with the same harness.
//
//   pz_bench make <out.pdf> <pages> <seed>
//   pz_bench make-annotated <out.pdf> <pages> shared|own   a square annotation on every page, its
//                                                     appearance one for all or each its own
//   pz_bench render <in.pdf> <folder> [<width> <height>]   every page drawn as the program
//                                                     draws it: at one pixel per point by the
//                                                     pages-to-images card, into a folder of
//                                                     its own in <folder> (written durably); or
//                                                     fitted into a box of pixels, as the tool
//                                                     windows' pages, into the page-picture
//                                                     cache of a data folder <folder>
//   pz_bench merge <out.pdf> <in.pdf>...
//   pz_bench split <in.pdf> <folder> <rule>
//   pz_bench rotate <in.pdf> <out.pdf> <quarter turns>
//   pz_bench crop <in.pdf> <out.pdf> <x0> <y0> <x1> <y1>
//   pz_bench nup <out.pdf> <rows> <cols> <in.pdf | image>...   several pages per A4 portrait sheet
//   pz_bench images <out.pdf> <image>...                      images to PDF
//   pz_bench compress <in.pdf> <out.pdf>
//   pz_bench encrypt <in.pdf> <out.pdf> <password>
//   pz_bench decrypt <in.pdf> <out.pdf> <password>
//   pz_bench export-images <in.pdf> <parent folder>
//   pz_bench split-rule <in.pdf | page count> <rule>  what the split window does at a keystroke
//   pz_bench page-numbers <in.pdf> <out.pdf> [<font>]  "N/T" at the bottom centre, margin 20,
//                                                     in "china-ss" unless a font is named
//   pz_bench tree-check <in.pdf>   saves the document into memory and checks what was written;
//                                  prints the seconds of the save, of the page tree's reading on
//                                  the copy opened afresh, of the same again (every object read
//                                  by then) and of the whole written-file check on another copy

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/file_size_signal.h"
#include "app/process_heap.h"
#include "app/split_rule.h"
#include "app/static_tables.h"
#include "app/text_util.h"
#include "bench_inputs.h"
#include "pdf/ops/add_page_numbers.h"
#include "pdf/ops/compress.h"
#include "pdf/ops/crop_pages.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/export_images.h"
#include "pdf/ops/export_pages.h"
#include "pdf/ops/images_to_pdf.h"
#include "pdf/ops/merge_to_one_page.h"
#include "pdf/ops/merge_files.h"
#include "pdf/mu/document.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/render_pages.h"
#include "pdf/ops/rotate_pages.h"
#include "pdf/ops/split_file.h"
#include "pdf/ops/written_pdf_check.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pz_bench make|make-annotated|render|merge|split|rotate|crop|nup|images|compress|"
                         "encrypt|decrypt|export-images|page-numbers|split-rule|tree-check ...\n");
    return 2;
}

int ToInt(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

std::vector<std::wstring> WidePaths(const std::vector<std::string>& args, size_t first) {
    std::vector<std::wstring> paths;
    for (size_t i = first; i < args.size(); ++i)
        paths.push_back(Utf8ToWide(args[i]));
    return paths;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cost of the written-file check's reading of the page tree beside the save it guards: the
// save of the whole document (compressed, unused objects dropped); the tree check on the copy
// opened afresh, which reads every node and page object from the written bytes; the same again,
// the objects read (what it costs where the check's page loading reads them anyway); and the
// whole written-file check, the tree check included, on a copy of its own.
int TreeCheck(const std::string& input) {
    const mu::Document document = mu::OpenDocument(Utf8ToWide(input));
    const mu::PdfDocument pdf = mu::PdfView(document);
    const mu::Buffer written = mu::Own(fz_new_buffer, size_t{1} << 20);
    const double save = SecondsOf([&] {
        const mu::Output output = mu::Own(fz_new_output_with_buffer, written.get());
        pdf_write_options options = pdf_default_write_options;
        options.do_compress = 1;
        options.do_garbage = 1;
        mu::Call(pdf_write_document, pdf.get(), output.get(), &options);
        mu::Call(fz_close_output, output.get());
    });
    const auto open = [&] {
        const mu::Stream stream = mu::Own(fz_open_buffer, written.get());
        return mu::PdfDocument(mu::Own(pdf_open_document_with_stream, stream.get()));
    };
    const mu::PdfDocument copy = open();
    const double fresh = SecondsOf([&] { CheckWrittenPageTree(copy.get()); });
    const double again = SecondsOf([&] { CheckWrittenPageTree(copy.get()); });
    const WrittenPdfExpectation expected = ExpectSamePages(pdf);
    const mu::PdfDocument other = open();
    const double whole =
        SecondsOf([&] { CheckWrittenDocument(mu::Document::Keep(&other.get()->super), expected); });
    std::printf("%.4f %.4f %.4f %.4f\n", save, fresh, again, whole);
    return 0;
}

int Run(const std::vector<std::string>& args) {
    const std::string& command = args.at(0);
    if (command == "make" && args.size() == 4) {
        WriteTextAndImagePdf(args[1], ToInt(args[2].c_str()),
                             static_cast<unsigned>(ToInt(args[3].c_str())));
        return 0;
    }
    if (command == "make-annotated" && args.size() == 4 && (args[3] == "shared" || args[3] == "own")) {
        WriteAnnotatedPdf(args[1], ToInt(args[2].c_str()), args[3] == "shared");
        return 0;
    }
    if (command == "render" && args.size() == 3)
        return PdfExportPagesAsImages(Utf8ToWide(args[1]), Utf8ToWide(args[2])).status == ExportStatus::Written ? 0 : 1;
    if (command == "render" && args.size() == 5) {
        CAppContext::Instance().dataFolder = Utf8ToWide(args[2]);
        PageRenderOptions options;
        options.outDir = Utf8ToWide(args[2] + "/cache/pages");
        options.width = ToInt(args[3].c_str());
        options.height = ToInt(args[4].c_str());
        return PdfRenderPagesToPng(Utf8ToWide(args[1]), options).empty() ? 1 : 0;
    }
    if (command == "merge" && args.size() >= 3) {
        std::vector<std::wstring> inputs;
        for (size_t i = 2; i < args.size(); ++i)
            inputs.push_back(Utf8ToWide(args[i]));
        return PdfMergeFiles(nullptr, inputs, Utf8ToWide(args[1])) ? 0 : 1;
    }
    if (command == "split" && args.size() == 4) {
        const std::wstring input = Utf8ToWide(args[1]);
        std::vector<std::wstring> written;
        const SplitGroups groups = ParseSplitRule(PdfGetPageCount(input), Utf8ToWide(args[3]));
        return PdfSplitFile(input, groups, Utf8ToWide(args[2]), written) ? 0 : 1;
    }
    if (command == "rotate" && args.size() == 4)
        return PdfRotatePages(Utf8ToWide(args[1]), Utf8ToWide(args[2]), ToInt(args[3].c_str())) ? 0 : 1;
    if (command == "crop" && args.size() == 7) {
        const CropRect rect = {ToInt(args[3].c_str()), ToInt(args[4].c_str()),
                               ToInt(args[5].c_str()), ToInt(args[6].c_str())};
        return PdfCropPages(Utf8ToWide(args[1]), Utf8ToWide(args[2]), &rect) ? 0 : 1;
    }
    if (command == "page-numbers" && (args.size() == 3 || args.size() == 4)) {
        const PageNumberPosition bottomCentre = 3;
        const PageNumberFormat ofTotal = 1;
        return PdfAddPageNumbers(Utf8ToWide(args[1]), Utf8ToWide(args[2]), &bottomCentre, &ofTotal, 20, 20,
                                 args.size() == 4 ? args[3] : "china-ss")
                   ? 0
                   : 1;
    }
    if (command == "nup" && args.size() >= 5) {
        NUpOptions options;
        options.orientation = 2;
        options.paper = &kPaperSizes.at(4);  // A4
        options.rows = ToInt(args[2].c_str());
        options.cols = ToInt(args[3].c_str());
        return PdfMergeToOnePage(WidePaths(args, 4), Utf8ToWide(args[1]), options) ? 0 : 1;
    }
    if (command == "images" && args.size() >= 3)
        return ImagesToPdf(WidePaths(args, 2), Utf8ToWide(args[1])) ? 0 : 1;
    if (command == "compress" && args.size() == 3)
        return PdfCompress(Utf8ToWide(args[1]), Utf8ToWide(args[2])) ? 0 : 1;
    if (command == "encrypt" && args.size() == 4)
        return PdfEncryptFile(Utf8ToWide(args[1]), Utf8ToWide(args[2]), args[3]) ? 0 : 1;
    if (command == "decrypt" && args.size() == 4)
        return PdfDecryptFile(Utf8ToWide(args[1]), Utf8ToWide(args[2]), args[3]) ? 0 : 1;
    if (command == "export-images" && args.size() == 3)
        return PdfExportImages(Utf8ToWide(args[1]), Utf8ToWide(args[2])).status == ExportStatus::Failed ? 1 : 0;
    if (command == "split-rule" && args.size() == 3) {
        const bool count = args[1].find_first_not_of("0123456789") == std::string::npos;
        const int pages = count ? ToInt(args[1].c_str()) : PdfGetPageCount(Utf8ToWide(args[1]));
        const SplitGroups groups = ParseSplitRule(pages, Utf8ToWide(args[2]));
        const std::wstring description = DescribeSplitGroups(groups);
        std::printf("pages %d, documents %lld, description %zu characters\n", pages,
                    static_cast<long long>(CountDocuments(groups)), description.size());
        return 0;
    }
    if (command == "tree-check" && args.size() == 2)
        return TreeCheck(args[1]);
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does at its start: the operations measured here are the program's.
    KeepFreedMemoryInProcess();
    IgnoreFileSizeSignal();
    if (argc < 2)
        return Usage();
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pz_bench: %s\n", error.what());
        return 1;
    }
}
