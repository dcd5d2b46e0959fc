/*
 * Classifies why a chosen file could not be opened, checking the cheapest things first. It asks
 * whether the file can be read at all, then whether a PDF header appears in its first kilobyte,
 * and only then whether MuPDF says it needs a password. Each class maps to a notice text, and
 * NameTheFile appends the path to such a notice.
 */
#include "pdf/ops/open_failure.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "app/text_util.h"
#include "pdf/mu/handles.h"

namespace {

// Readers accept the header anywhere in the first kilobyte (some files carry a prefix).
constexpr std::streamsize kHeaderWindow = 1024;

enum class Start { Unreadable, NoHeader, Header };

Start ReadStart(const std::string& utf8Path) {
    std::ifstream in(std::filesystem::path(utf8Path), std::ios::binary);
    if (!in)
        return Start::Unreadable;
    char head[kHeaderWindow];
    in.read(head, kHeaderWindow);
    // gcount covers short files: a 200-byte file is searched only over its 200 bytes.
    const std::string_view text(head, static_cast<size_t>(in.gcount()));
    return text.find("%PDF-") == std::string_view::npos ? Start::NoHeader : Start::Header;
}

// False also when the file does not open at all: the count has logged why already.
bool IsPasswordLocked(const std::string& utf8Path) noexcept {
    // Any failure to open, including a thrown error, yields false, so the file is then reported as
    // Unreadable rather than locked.
    try {
        const mu::Document document = mu::Own(fz_open_document, utf8Path.c_str());
        // Needing one means the empty password failed.
        return mu::Call(fz_needs_password, document.get()) != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

PdfOpenFailure DiagnosePdfOpenFailure(const std::wstring& path) {
    const std::string utf8 = WideToUtf8(path);
    // A path that converts to nothing cannot be opened, so it is Unreadable without touching the
    // disk.
    if (utf8.empty())
        return PdfOpenFailure::Unreadable;
    switch (ReadStart(utf8)) {
        case Start::Unreadable:
            return PdfOpenFailure::Unreadable;
        case Start::NoHeader:
            return PdfOpenFailure::NotPdf;
        case Start::Header:
            break;
    }
    // A file with a header that needs no password still failed to open earlier, so it counts as
    // damaged.
    return IsPasswordLocked(utf8) ? PdfOpenFailure::PasswordLocked : PdfOpenFailure::Unreadable;
}

std::wstring PdfOpenFailureText(PdfOpenFailure failure) {
    switch (failure) {
        case PdfOpenFailure::NotPdf:
            return L"选择的文件不是PDF文件";
        case PdfOpenFailure::PasswordLocked:
            return L"该PDF文件受密码保护，无法打开。请先用“删除密码”功能移除密码，再添加该文件。";
        case PdfOpenFailure::Unreadable:
            break;
    }
    // Unreadable, and any value the switch does not name, falls through to the general text.
    return L"文件打开失败，请检查文件是否正确！";
}

std::wstring NameTheFile(const std::wstring& text, const std::wstring& path) {
    return text + L"\n文件：" + path;
}
