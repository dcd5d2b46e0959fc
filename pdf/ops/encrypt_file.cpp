#include "pdf/ops/encrypt_file.h"

#include <cstring>

#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

// Write options that forget the password once the save is over, failed or not.
struct ScrubbedWriteOptions {
    pdf_write_options value = pdf_default_write_options;
    ScrubbedWriteOptions() = default;
    ScrubbedWriteOptions(const ScrubbedWriteOptions&) = delete;
    ScrubbedWriteOptions& operator=(const ScrubbedWriteOptions&) = delete;
    ~ScrubbedWriteOptions() { explicit_bzero(&value, sizeof value); }
};

}  // namespace

bool PdfEncryptFile(const std::wstring& input, const std::wstring& output, const std::string& password) {
    if (password.empty() || password.size() > kMaxPdfPasswordBytes || password.find('\0') != std::string::npos)
        return false;
    return RunOperation("PdfEncryptFile", false, [&] {
        RefuseInputAsOutput(output, {input});
        // Objects are copied, no page's content is run: the written file's check walks the pages it runs.
        const mu::Document document = mu::OpenDocumentWithoutContentWalk(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        ScrubbedWriteOptions options;
        options.value.do_encrypt = PDF_ENCRYPT_AES_256;
        // An empty owner password would open the copy as its owner: the typed one is the only key.
        std::memcpy(options.value.upwd_utf8, password.data(), password.size());
        std::memcpy(options.value.opwd_utf8, password.data(), password.size());
        SavePdf(pdf, output, options.value, {input});
        return true;
    });
}
