#include "pdf/ops/decrypt_file.h"

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

bool PdfDecryptFile(const std::wstring& input, const std::wstring& output, const std::string& password) {
    return RunOperation("PdfDecryptFile", false, [&] {
        RefuseInputAsOutput(output, {input});
        // Objects are copied, no page's content is run: the written file's check walks the pages it
        // runs.
        const mu::Document document = mu::OpenDocumentWithoutContentWalk(input, password.c_str());
        const mu::PdfDocument pdf = mu::PdfView(document);
        pdf_write_options options = pdf_default_write_options;
        options.do_encrypt = PDF_ENCRYPT_NONE;
        SavePdf(pdf, output, options, {input});
        return true;
    });
}
