#include "pdf/ops/decrypt_file.h"

#include <stdexcept>

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

bool PdfDecryptFile(const std::wstring& input, const std::wstring& output, const std::string& password) {
    return RunOperation("PdfDecryptFile", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document document = mu::OpenLockedDocument(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        if (mu::Call(pdf_needs_password, pdf.get()) &&
            !mu::Call(pdf_authenticate_password, pdf.get(), password.c_str()))
            throw std::invalid_argument("the password does not open the document");
        pdf_write_options options = pdf_default_write_options;
        options.do_encrypt = PDF_ENCRYPT_NONE;
        SavePdf(pdf, output, options);
        return true;
    });
}
