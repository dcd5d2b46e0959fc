#include "pdf/ops/is_pdf_file.h"

#include <cwctype>

bool IsPdfFile(const std::wstring& path) {
    // rfind takes the last dot, so "a.b.pdf" yields "pdf", and a path ending in a dot yields an
    // empty extension.
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return extension == L"pdf";
}
