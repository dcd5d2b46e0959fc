#include "pdf/ops/page_count.h"

#include <mutex>

#include "pdf/mu/document.h"
#include "pdf/ops/open_failure.h"
#include "pdf/ops/operation_guard.h"

namespace {

std::mutex notifierMutex;
PdfOpenFailureNotifier openFailureNotifier;

const wchar_t kNoPagesText[] = L"该PDF文件中没有页面，请检查文件是否正确！";

void NotifyOpenFailure(const std::wstring& text) {
    PdfOpenFailureNotifier notifier;
    {
        std::lock_guard lock(notifierMutex);
        notifier = openFailureNotifier;
    }
    if (notifier)
        notifier(L"提示", text);
}

}  // namespace

void SetPdfOpenFailureNotifier(PdfOpenFailureNotifier notifier) {
    std::lock_guard lock(notifierMutex);
    openFailureNotifier = std::move(notifier);
}

int PdfGetPageCount(const std::wstring& path) {
    const int count = RunOperation("PdfGetPageCount", -1, [&] {
        // Counting reads the page tree alone: what the pages draw is checked by whatever runs them.
        const mu::Document document = mu::OpenDocumentWithoutContentWalk(path);
        return mu::CountPages(document);
    });
    if (count > 0)
        return count;
    // The notice may open a window: shown here, on the caller's thread, once the reason is known.
    const std::wstring why = RunOperation("PdfGetPageCount notice", std::wstring(), [&] {
        return count == 0 ? std::wstring(kNoPagesText) : PdfOpenFailureText(DiagnosePdfOpenFailure(path));
    });
    // Several files may come at once: the notice names the one it is about.
    if (!why.empty())
        NotifyOpenFailure(NameTheFile(why, path));
    return 0;
}
