#pragma once
// A throw-away certificate authority and a server certificate it signs, made in memory with
// OpenSSL for the stand-in's HTTPS. Never throws; failures come back as empty results.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace standin {

struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Certificate = std::unique_ptr<X509, X509Deleter>;
using PrivateKey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct CertificateSet {
    Certificate caCertificate;
    PrivateKey caKey;
    Certificate serverCertificate;
    PrivateKey serverKey;
};

// A new CA and a server certificate for the given subjectAltName entries ("IP:127.0.0.1",
// "DNS:localhost"), valid for a week. False when OpenSSL refuses any step.
bool MakeCertificateSet(const std::vector<std::string>& altNames, CertificateSet& set);

// The certificate in PEM form; empty on failure.
std::string ToPem(X509* certificate);

// Writes `text` to `path` readable by the owner only; false on failure.
bool WriteTextFile(const std::string& path, const std::string& text);

// Writes the PEM of a fresh CA that signed nothing else: trusting it trusts no server.
bool WriteUnrelatedCa(const std::string& path);

}  // namespace standin
