#include "pdf/ops/split_file.h"

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_append.h"
#include "pdf/ops/pending_file.h"

bool PdfSplitFile(const std::wstring& input, const SplitGroups& groups, const std::wstring& folder,
                  std::vector<std::wstring>& written) {
    written.clear();
    return RunOperation("PdfSplitFile", false, [&] {
        const mu::Document document = mu::OpenDocument(input);
        const mu::PdfDocument source = mu::PdfView(document);
        const int pageCount = mu::CountPages(document);
        const std::wstring stem = GetFileStem(input);
        const IndexedPageTree index(source);
        for (size_t k = 0; k < groups.size(); ++k) {
            const mu::PdfDocument part = mu::Own(pdf_create_document);
            // One map per document: what its pages share is copied into it once.
            const mu::GraftMap map = mu::Own(pdf_new_graft_map, part.get());
            PageAppender appender(part);
            int copied = 0;
            for (int page : groups[k]) {
                if (page < 1 || page > pageCount)
                    continue;
                appender.Append(map, index, page - 1);
                ++copied;
            }
            if (copied == 0)
                continue;
            const std::wstring output =
                MakeUniquePath(folder + L"/" + stem + L"_" + IntToWString(static_cast<int>(k + 1)) + L".pdf");
            PendingFile file(output);
            const pdf_write_options options = pdf_default_write_options;
            mu::Call(pdf_save_document, part.get(), file.Path().c_str(), &options);
            file.Commit();
            written.push_back(output);
        }
        return true;
    });
}
