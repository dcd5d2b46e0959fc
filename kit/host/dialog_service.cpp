/*
 * Shows the file dialogs and the plain notice box through Qt, unless a test hook is set, in which
 * case the hook answers instead. RunFileDialog first works out the start folder, then asks the
 * hook or builds a QFileDialog from the request's kind and filters, and finally remembers the
 * answer's folder in LastFolder. The hooks and the last folder are function-local statics, so
 * setting or resetting them affects every later call in the process.
 */
#include "kit/host/dialog_service.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "kit/host/host_window.h"
#include "kit/host/qt_text.h"
#include "kit/host/window_service.h"

namespace ui {

namespace {

// An empty std::function means no hook is set, so the real dialog runs.
FileDialogHook& DialogHook() {
    static FileDialogHook hook;
    return hook;
}

NoticeHook& PlainNoticeHook() {
    static NoticeHook hook;
    return hook;
}

QWidget* OwnerWidget(Window* owner) {
    // A null owner falls back to the active window. When neither maps to a host window the result
    // is null, and Qt shows the dialog without a parent.
    if (HostWindow* host = HostWindow::Of(owner ? owner : GetActiveWindow())) return host;
    return nullptr;
}

// "*.pdf;*.png;" -> "*.pdf *.png"
QString PatternList(const std::wstring& patterns) {
    QStringList list;
    // Splitting skips empty parts and each part is trimmed, so " *.pdf ; ;*.png" gives "*.pdf
    // *.png".
    for (const QString& pattern : ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        if (!trimmed.isEmpty()) list << trimmed;
    }
    return list.join(QLatin1Char(' '));
}

QString& LastFolder() {
    static QString folder;
    return folder;
}

// The requested folder when it exists, else the last answer's, else the home folder.
std::wstring StartFolder(const std::wstring& requested) {
    // The requested folder is tried first, then the last answer's folder. Only an existing
    // directory is accepted, and it is made absolute.
    for (const QString& candidate : {ToQString(requested), LastFolder()}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) return ToWString(QDir(candidate).absolutePath());
    }
    return ToWString(QDir::homePath());
}

void RememberFolderOf(const std::vector<std::wstring>& chosen, FileDialogKind kind) {
    if (chosen.empty()) return;
    const QFileInfo first(ToQString(chosen.front()));
    // For PickFolder the chosen path is itself the folder to remember. For files it is the parent:
    // "/home/a/x.pdf" gives "/home/a".
    LastFolder() = kind == FileDialogKind::PickFolder ? first.absoluteFilePath() : first.absolutePath();
}

QString SuffixOf(const std::wstring& name) {
    const QString text = ToQString(name);
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // "report.tar.gz" gives "gz". A name without a dot gives an empty suffix, so no extension is
    // added.
    return dot < 0 ? QString() : text.mid(dot + 1);
}

}  // namespace

std::wstring FileFilterText(const FileDialogFilter& filter) {
    QString description = ToQString(filter.description).trimmed();
    // A description like "PDF (*.old)" loses its trailing parenthesised part and becomes "PDF";
    // the real patterns are appended below.
    if (description.endsWith(QLatin1Char(')'))) {
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0) description = description.left(open).trimmed();
    }
    const QString patterns = PatternList(filter.patterns);
    if (patterns.isEmpty()) return ToWString(description);
    return ToWString(description.isEmpty() ? QStringLiteral("(%1)").arg(patterns)
                                           : QStringLiteral("%1 (%2)").arg(description, patterns));
}

std::vector<std::wstring> RunFileDialog(const FileDialogRequest& asked) {
    // The request is copied so the hook and the dialog both see the resolved start folder.
    FileDialogRequest request = asked;
    request.startFolder = StartFolder(asked.startFolder);
    std::vector<std::wstring> chosen;
    if (DialogHook()) {
        chosen = DialogHook()(request);
        // A hook's answer is remembered just like the dialog's, so tests can check where the next
        // dialog starts.
        RememberFolderOf(chosen, request.kind);
        return chosen;
    }

    QFileDialog dialog(OwnerWidget(request.owner), ToQString(request.title), ToQString(request.startFolder));
    QStringList filters;
    for (const FileDialogFilter& filter : request.filters) filters << ToQString(FileFilterText(filter));
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    switch (request.kind) {
        case FileDialogKind::OpenFile:
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case FileDialogKind::OpenFiles:
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileDialogKind::SaveFile:
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(SuffixOf(request.defaultName));
            if (!request.defaultName.empty()) dialog.selectFile(ToQString(request.defaultName));
            break;
        case FileDialogKind::PickFolder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
    }
    // Cancelling returns an empty result and leaves LastFolder unchanged.
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) {
        if (!file.isEmpty()) chosen.push_back(ToWString(file));
        // Every kind but OpenFiles stops after the first path. If that first path is empty, the
        // result is empty.
        if (request.kind != FileDialogKind::OpenFiles) break;
    }
    RememberFolderOf(chosen, request.kind);
    return chosen;
}

void ResetLastDialogFolder() { LastFolder().clear(); }

void ShowPlainNotice(const std::wstring& title, const std::wstring& text) {
    if (PlainNoticeHook()) {
        PlainNoticeHook()(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok,
                    OwnerWidget(nullptr));
    box.exec();
}

void SetFileDialogHook(FileDialogHook hook) { DialogHook() = std::move(hook); }

void SetNoticeHook(NoticeHook hook) { PlainNoticeHook() = std::move(hook); }

}  // namespace ui
