#include "pdf/ops/page_count.h"

#include <mutex>

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"

namespace {

std::mutex notifierMutex;
PdfOpenFailureNotifier openFailureNotifier;

void NotifyOpenFailure() {
    PdfOpenFailureNotifier notifier;
    {
        std::lock_guard lock(notifierMutex);
        notifier = openFailureNotifier;
    }
    if (notifier)
        notifier(L"提示", L"文件打开失败，请检查文件是否正确！");
}

}  // namespace

void SetPdfOpenFailureNotifier(PdfOpenFailureNotifier notifier) {
    std::lock_guard lock(notifierMutex);
    openFailureNotifier = std::move(notifier);
}

int PdfGetPageCount(const std::wstring& path) {
    const int count = RunOperation("PdfGetPageCount", -1, [&] {
        const mu::Document document = mu::OpenDocument(path);
        return mu::CountPages(document);
    });
    if (count >= 0)
        return count;
    RunOperation("PdfGetPageCount notice", 0, [] {
        NotifyOpenFailure();
        return 0;
    });
    return 0;
}
