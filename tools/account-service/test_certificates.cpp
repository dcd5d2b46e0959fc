/*
 * Makes test certificates in memory with OpenSSL. MakeCa creates a P-256 key and a self-signed CA
 * certificate. MakeCertificateSet then adds a second key and a server certificate that this CA
 * issues and signs for the given subjectAltName entries. ToPem and WriteTextFile turn a
 * certificate into a PEM file, and WriteUnrelatedCa uses them for a CA that signs nothing else.
 * Ownership stays in the Certificate and PrivateKey unique_ptr aliases, and failures come back as
 * false, null or an empty string.
 */
#include "tools/account-service/test_certificates.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace standin {
namespace {

// One week, in seconds.
constexpr long kValiditySeconds = 7L * 24 * 3600;

// EVP_EC_gen gives null on failure, so every caller tests the result.
PrivateKey NewKey() {
    return PrivateKey(EVP_EC_gen("P-256"));
}

// The context's issuer and subject let the values "hash" and "keyid" compute key identifiers.
// X509_add_ext appends its own copy at the end (-1), so the local extension is freed whether or
// not adding succeeded.
bool AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) {
        return false;
    }
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// 16 random bytes give a 128-bit serial. Clearing the top bit keeps the big-endian number positive
// when read as an INTEGER; for example a first byte of 0xC3 becomes 0x43.
bool SetRandomSerial(X509* certificate) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        return false;
    }
    bytes[0] &= 0x7F;  // positive
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (number == nullptr) {
        return false;
    }
    // Writes straight into the serial number the certificate already holds.
    const bool set = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    BN_free(number);
    return set;
}

// A certificate for `key` named `commonName`; the issuer is itself when `issuer` is null.
Certificate NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
    // Version 2 is X.509 v3 because the count starts at zero. The certificate is valid from an
    // hour ago to a week from now, so a clock running slightly behind still accepts it. Nothing is
    // signed here: callers add extensions first and then sign, because the signature covers them.
    Certificate certificate(X509_new());
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 || !SetRandomSerial(certificate.get()) ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1) {
        return nullptr;
    }
    X509_NAME* name = X509_get_subject_name(certificate.get());
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Pelzorvin tests"),
                                   -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) != 1) {
        return nullptr;
    }
    // With a null issuer the subject name is reused as the issuer name, which makes the
    // certificate self-issued.
    X509_NAME* issuerName = issuer != nullptr ? X509_get_subject_name(issuer) : name;
    if (X509_set_issuer_name(certificate.get(), issuerName) != 1) {
        return nullptr;
    }
    return certificate;
}

// The key and certificate are stored in the caller's arguments as soon as they exist, so on a
// later failure the caller still owns whatever was made.
bool MakeCa(const std::string& commonName, Certificate& certificate, PrivateKey& key) {
    key = NewKey();
    if (!key) {
        return false;
    }
    certificate = NewCertificate(key.get(), commonName, nullptr);
    X509* ca = certificate.get();
    // CA:TRUE is marked critical, and key usage is limited to signing certificates and CRLs. The
    // subject key identifier added here is what the server certificate's authority key identifier
    // later copies.
    return ca != nullptr && AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE") &&
           AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") &&
           AddExtension(ca, ca, NID_subject_key_identifier, "hash") &&
           X509_sign(ca, key.get(), EVP_sha256()) > 0;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

}  // namespace

bool MakeCertificateSet(const std::vector<std::string>& altNames, CertificateSet& set) {
    // An empty list is refused because it would leave the subjectAltName empty.
    if (altNames.empty() || !MakeCa("Pelzorvin test CA", set.caCertificate, set.caKey)) {
        return false;
    }
    set.serverKey = NewKey();
    if (!set.serverKey) {
        return false;
    }
    set.serverCertificate = NewCertificate(set.serverKey.get(), "Pelzorvin account stand-in", set.caCertificate.get());
    X509* server = set.serverCertificate.get();
    X509* ca = set.caCertificate.get();
    // Every extension is added before X509_sign, which signs with the CA's key. "keyid" needs the
    // CA's subject key identifier, which MakeCa has already set.
    return server != nullptr && AddExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE") &&
           AddExtension(server, ca, NID_key_usage, "critical,digitalSignature") &&
           AddExtension(server, ca, NID_ext_key_usage, "serverAuth") &&
           AddExtension(server, ca, NID_subject_key_identifier, "hash") &&
           AddExtension(server, ca, NID_authority_key_identifier, "keyid") &&
           AddExtension(server, ca, NID_subject_alt_name, JoinNames(altNames)) &&
           X509_sign(server, set.caKey.get(), EVP_sha256()) > 0;
}

// The PEM is collected in a memory BIO. Its data belongs to the BIO, so it is copied into `pem`
// before BIO_free.
std::string ToPem(X509* certificate) {
    BIO* memory = BIO_new(BIO_s_mem());
    if (memory == nullptr) {
        return {};
    }
    std::string pem;
    if (PEM_write_bio_X509(memory, certificate) == 1) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(memory, &data);
        if (length > 0 && data != nullptr) {
            pem.assign(data, static_cast<size_t>(length));
        }
    }
    BIO_free(memory);
    return pem;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    // O_TRUNC replaces any old contents. The 0600 mode applies only when the file is created; an
    // existing file keeps its permissions.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    // write may store only part of the text, so the loop continues from `done`. A zero or negative
    // result, EINTR included, ends with false.
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(written);
    }
    // The result of close is checked because a write error can surface only at close.
    return close(fd) == 0;
}

// The new CA's key is discarded when the function returns, so nothing can be signed under the
// written CA.
bool WriteUnrelatedCa(const std::string& path) {
    Certificate certificate;
    PrivateKey key;
    if (!MakeCa("Unrelated test CA", certificate, key)) {
        return false;
    }
    const std::string pem = ToPem(certificate.get());
    return !pem.empty() && WriteTextFile(path, pem);
}

}  // namespace standin
