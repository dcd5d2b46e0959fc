#pragma once
// The encryption dictionary of a document MuPDF repaired as it opened it. Calling thread only.

#include "pdf/mu/handles.h"

namespace mu {

// MuPDF 1.21 reads an encryption's keys from its dictionary before anything is decrypted; a file
// it repairs as it opens (bytes before its header, a cross-reference table that does not match)
// then has that dictionary read once more, as an ordinary object, and its /O and /U (and /OE and
// /UE) "decrypted" into garbage. A copy that keeps the encryption writes that dictionary:
// no password opens it. Puts back the keys the document was opened with wherever the dictionary
// holds others. Throws mu::Error.
void RestoreEncryptionKeys(pdf_document* document);

}  // namespace mu
