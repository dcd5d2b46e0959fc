#include "pdf/ops/compress.h"

#include <cstdint>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

bool PdfCompress(const std::wstring& input, const std::wstring& output) {
    return RunOperation("PdfCompress", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document document = mu::OpenDocument(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        const int count = mu::CountPages(document);
        if (count == 0)
            return false;
        // The save cleans every page's content: a page whose content decodes past its budget is
        // refused before that.
        for (int index = 0; index < count; ++index)
            mu::CheckPageContent(mu::Call(pdf_lookup_page_obj, pdf.get(), index));
        // Compressed in memory first: when that gains nothing, the output is the input's own bytes.
        const mu::Buffer compressed = mu::Own(fz_new_buffer, static_cast<size_t>(64 * 1024));
        {
            const mu::Output memory = mu::Own(fz_new_output_with_buffer, compressed.get());
            // The layer's save keeps an owner's encryption (without it the protection would go).
            PdfDocTools tools(pdf);
            tools.Save(memory.get(), "", "");
            mu::Call(fz_close_output, memory.get());
        }
        std::string source;
        if (!ReadFileBytes(input, source, SIZE_MAX))
            return false;
        PendingFile file(output, {input});
        if (compressed.get()->len < source.size()) {
            mu::Call(fz_write_buffer, file.Output(), compressed.get());
            if (pdf.get()->crypt != nullptr)
                CheckWrittenPdf(file, count);
        } else {
            mu::Call(fz_write_data, file.Output(), static_cast<const void*>(source.data()), source.size());
        }
        file.Commit();
        return true;
    });
}
