#include "pdf/ops/split_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/page_append.h"
#include "pdf/ops/pending_file.h"

namespace {

// Documents written under temporary names in one folder, moved to their own names together:
// when one cannot be written or moved, the ones already moved are removed again and the rest
// never appear.
class PendingDocuments {
public:
    // `sources`: the files the documents are made from (see PendingFile).
    PendingDocuments(std::wstring folder, std::vector<std::wstring> sources)
        : folder(std::move(folder)), sources(std::move(sources)) {}
    PendingDocuments(const PendingDocuments&) = delete;
    PendingDocuments& operator=(const PendingDocuments&) = delete;
    ~PendingDocuments() {
        for (size_t i = 0; i < moved; ++i)
            ::unlink(WideToUtf8(outputs[i]).c_str());
    }

    PendingFile& Add(const std::wstring& output) {
        files.push_back(std::make_unique<PendingFile>(output, sources));
        return *files.back();
    }
    // Throws when a document cannot be moved into place; the destructor then undoes the rest.
    // Each takes its own name or, when that was taken meanwhile, the next free one. Data first,
    // then the names, then the folder's entries: one flush of the disk for all the documents.
    std::vector<std::wstring> CommitAll() {
        if (files.empty())
            return {};
        SyncFileSystemOf(folder);
        for (; moved < files.size(); ++moved)
            outputs.push_back(files[moved]->MoveAsNew());
        if (!SyncFolderEntry(AT_FDCWD, WideToUtf8(outputs.back())))
            throw std::system_error(errno, std::generic_category(), "cannot sync the output folder");
        std::vector<std::wstring> done = std::move(outputs);
        outputs.clear();
        moved = 0;
        return done;
    }

private:
    std::wstring folder;
    std::vector<std::wstring> sources;
    std::vector<std::unique_ptr<PendingFile>> files;
    std::vector<std::wstring> outputs;
    size_t moved = 0;
};

}  // namespace

bool PdfSplitFile(const std::wstring& input, const SplitGroups& groups, const std::wstring& folder,
                  std::vector<std::wstring>& written) {
    written.clear();
    return RunOperation("PdfSplitFile", false, [&] {
        // Pages are copied, not run: the written files' check walks the pages it runs.
        const mu::Document document = mu::OpenDocumentWithoutContentWalk(input);
        const mu::PdfDocument source = mu::PdfView(document);
        const int pageCount = mu::CountPages(document);
        // Nothing to split: "done" with no document written would tell the user otherwise.
        if (pageCount <= 0)
            return false;
        const std::wstring stem = GetFileStem(input);
        const IndexedPageTree index(source);
        PendingDocuments documents(folder, {input});
        ForEachDocument(groups, [&](int64_t number, int first, int last) {
            first = std::max(first, 1);
            last = std::min(last, pageCount);
            if (first > last)
                return true;
            const mu::PdfDocument part = mu::Own(pdf_create_document);
            // One copy per document: what its pages share is copied into it, and checked, once.
            SourceCopy copy(part);
            PageAppender appender(part);
            for (int page = first; page <= last; ++page)
                appender.Append(copy, index, page - 1);
            const std::wstring output = MakeUniquePath(folder + L"/" + stem + L"_" +
                                                       std::to_wstring(number) + L".pdf");
            PendingFile& file = documents.Add(output);
            WriteCheckedPdf(part, file, pdf_default_write_options);
            // A rule may ask for thousands of documents: no descriptor stays open for each.
            file.CloseUnsynced();
            return true;
        });
        written = documents.CommitAll();
        return true;
    });
}
