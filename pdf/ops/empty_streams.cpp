#include "pdf/ops/empty_streams.h"

#include <cstring>

namespace {

// The most an encryption adds to no data: AES's 16 bytes of start value and a block of padding.
constexpr int kMostForNothing = 32;

// No bytes at all through zlib's deflate: what FlateDecode turns into nothing, without a warning.
const unsigned char kDeflatedNothing[] = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

bool WritesAes(pdf_document* document, const pdf_write_options& options) {
    if (options.do_encrypt == PDF_ENCRYPT_AES_128 || options.do_encrypt == PDF_ENCRYPT_AES_256)
        return true;
    if (options.do_encrypt != PDF_ENCRYPT_KEEP || document->crypt == nullptr)
        return false;
    const char* method = mu::Call(pdf_crypt_method, document->crypt);
    return method != nullptr && std::strcmp(method, "AES") == 0;
}

// `first`, then the one entry or the entries of `rest` (none when it is null), as an array.
mu::Object Prepended(pdf_document* document, pdf_obj* first, pdf_obj* rest) {
    mu::Object list = mu::Own(pdf_new_array, document, 2);
    mu::Call(pdf_array_push, list.get(), first);
    if (mu::Call(pdf_is_array, rest)) {
        const int length = mu::Call(pdf_array_len, rest);
        for (int i = 0; i < length; ++i)
            mu::Call(pdf_array_push, list.get(), mu::Call(pdf_array_get, rest, i));
    } else if (rest != nullptr) {
        mu::Call(pdf_array_push, list.get(), rest);
    }
    return list;
}

bool NamesFilter(pdf_obj* filters, pdf_obj* name) {
    if (!mu::Call(pdf_is_array, filters))
        return mu::Call(pdf_name_eq, filters, name) != 0;
    const int length = mu::Call(pdf_array_len, filters);
    for (int i = 0; i < length; ++i)
        if (mu::Call(pdf_name_eq, mu::Call(pdf_array_get, filters, i), name))
            return true;
    return false;
}

// Object `number` of `document`, when it is a stream whose data is empty, with a deflated nothing
// first in its data and its filters.
void FillIfEmpty(pdf_document* document, int number) {
    if (!mu::Call(pdf_obj_num_is_stream, document, number))
        return;
    const mu::Object stream = mu::Own(pdf_new_indirect, document, number, 0);
    // Only a stream that may hold no data once decrypted is read: others may be large pictures.
    if (mu::Call(pdf_to_int, mu::Call(pdf_dict_get, stream.get(), PDF_NAME(Length))) > kMostForNothing)
        return;
    const mu::Buffer data = mu::Own(pdf_load_raw_stream_number, document, number);
    if (data.get()->len != 0)
        return;
    pdf_obj* filters = mu::Call(pdf_dict_get, stream.get(), PDF_NAME(Filter));
    // A stream that names its own encryption has it first: nothing may come before.
    if (NamesFilter(filters, PDF_NAME(Crypt)))
        return;
    pdf_obj* parameters = mu::Call(pdf_dict_get, stream.get(), PDF_NAME(DecodeParms));
    if (parameters != nullptr) {
        const mu::Object withNull = Prepended(document, PDF_NULL, parameters);
        mu::Call(pdf_dict_put, stream.get(), PDF_NAME(DecodeParms), withNull.get());
    }
    const mu::Object withFlate = Prepended(document, PDF_NAME(FlateDecode), filters);
    mu::Call(pdf_dict_put, stream.get(), PDF_NAME(Filter), withFlate.get());
    const mu::Buffer nothing = mu::Own(fz_new_buffer_from_copied_data, kDeflatedNothing, sizeof kDeflatedNothing);
    mu::Call(pdf_update_stream, document, stream.get(), nothing.get(), 1);
}

}  // namespace

void FillEmptyStreamsForAes(const mu::PdfDocument& document, const pdf_write_options& options) {
    pdf_document* pdf = document.get();
    if (!WritesAes(pdf, options))
        return;
    const int count = mu::Call(pdf_xref_len, pdf);
    for (int number = 1; number < count; ++number) {
        try {
            FillIfEmpty(pdf, number);
        } catch (const mu::Error& error) {
            // An object that does not read is left to the writer as it is.
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
        }
    }
}
