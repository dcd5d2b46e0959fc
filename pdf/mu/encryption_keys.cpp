#include "pdf/mu/encryption_keys.h"

#include <cstring>

namespace mu {

void RestoreEncryptionKeys(pdf_document* document) {
    pdf_crypt* crypt = document->crypt;
    if (crypt == nullptr)
        return;
    pdf_obj* dict = Call(pdf_dict_get, Call(pdf_trailer, document), PDF_NAME(Encrypt));
    if (!Call(pdf_is_dict, dict))
        return;
    // As MuPDF reads them: from revision 5 on, the passwords' hashes are 48 bytes (a longer
    // string is read by its start) and the file key's two encryptions are read too; before, the
    // hashes are 32. (/Perms, which MuPDF 1.21 does not read, is too short to be garbled.)
    const bool revision5 = Call(pdf_crypt_revision, crypt) >= 5;
    const size_t hash = revision5 ? 48 : 32;
    const struct {
        pdf_obj* key;
        const unsigned char* opened;
        size_t length;
        bool read;
    } keys[] = {
        {PDF_NAME(O), Call(pdf_crypt_owner_password, crypt), hash, true},
        {PDF_NAME(U), Call(pdf_crypt_user_password, crypt), hash, true},
        {PDF_NAME(OE), Call(pdf_crypt_owner_encryption, crypt), 32, revision5},
        {PDF_NAME(UE), Call(pdf_crypt_user_encryption, crypt), 32, revision5},
    };
    for (const auto& key : keys) {
        if (!key.read)
            continue;
        pdf_obj* held = Call(pdf_dict_get, dict, key.key);
        if (!Call(pdf_is_string, held))
            continue;  // MuPDF did without it
        if (Call(pdf_to_str_len, held) >= key.length &&
            std::memcmp(Call(pdf_to_str_buf, held), key.opened, key.length) == 0)
            continue;
        Call(pdf_dict_put_string, dict, key.key, reinterpret_cast<const char*>(key.opened), key.length);
    }
}

}  // namespace mu
