#include "pdf/ops/compress.h"

#include <filesystem>

#include "app/text_util.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace fs = std::filesystem;

bool PdfCompress(const std::wstring& input, const std::wstring& output) {
    return RunOperation("PdfCompress", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document document = mu::OpenDocument(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        const int count = mu::CountPages(document);
        if (count == 0)
            return false;
        PendingFile file(output);
        // The layer's save keeps an owner's encryption (without it the protection would go).
        PdfDocTools tools(pdf);
        tools.Save(file.Path(), "", "");
        if (pdf.get()->crypt != nullptr)
            CheckWrittenPdf(file, count);
        const fs::path source(WideToUtf8(input));
        if (fs::file_size(file.Path()) >= fs::file_size(source))
            fs::copy_file(source, file.Path(), fs::copy_options::overwrite_existing);
        file.Commit();
        return true;
    });
}
