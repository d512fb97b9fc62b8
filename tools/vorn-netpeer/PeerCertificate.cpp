/*
 * Makes certificates with OpenSSL at run time and keeps them as PEM text. Make builds one
 * certificate for a new P-256 key: a random serial, validity relative to now, the common name, the
 * issuer's name and the extensions, then a SHA-256 signature. The signature comes from the
 * issuer's key or, when there is no issuer, from the new key itself. MakeAuthority calls Make for
 * a self-signed authority. Issue first parses this object's own PEM back into a certificate and
 * key to sign with, unless the options ask for a self-signed certificate. On any failure the
 * result is left empty, so IsValid returns false.
 */
#include "tools/vorn-netpeer/PeerCertificate.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace netpeer {
namespace {

// These deleters free the OpenSSL objects on every early return.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePtr = std::unique_ptr<X509, CertificateDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Copies the bytes written to a memory BIO into a string; an empty BIO gives an empty string.
std::string BioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

bool AddExtension(X509* certificate, X509V3_CTX& context, int nid, const std::string& value)
{
    // The extension is built in the context of issuer and subject, so values such as "hash" and
    // "keyid" are derived from their keys.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores its own copy, so this one is freed whether or not adding it worked.
    X509_EXTENSION_free(extension);
    return added;
}

struct Parsed {
    CertificatePtr certificate;
    KeyPtr key;
};

// A member stays null when its PEM does not parse, and callers check both.
Parsed Parse(const std::string& certificatePem, const std::string& keyPem)
{
    Parsed parsed;
    BioPtr certificateBio(BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())));
    BioPtr keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    if (certificateBio) parsed.certificate.reset(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    if (keyBio) parsed.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    return parsed;
}

// Makes a certificate for a new key, signed by the issuer (itself when none).
bool Make(const std::string& commonName, long notBefore, long notAfter, X509* issuer, EVP_PKEY* issuerKey,
          bool authority, const std::vector<std::string>& names, std::string& certificatePem, std::string& keyPem)
{
    KeyPtr key(EVP_EC_gen("P-256"));
    CertificatePtr certificate(X509_new());
    if (!key || !certificate) return false;
    unsigned char serial[8];
    if (RAND_bytes(serial, sizeof serial) != 1) return false;
    // Clearing the top bit keeps the serial a positive number.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Version value 2 means an X.509 v3 certificate, which the extensions below require.
    if (!serialSet || X509_set_version(certificate.get(), 2) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), notBefore) ||
        !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), notAfter) ||
        X509_set_pubkey(certificate.get(), key.get()) != 1)
        return false;
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    // The subject is set before the issuer name is copied from signer, so a self-signed
    // certificate names itself as its issuer.
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // Without an issuer, the certificate signs itself with its own new key.
    X509* signer = issuer ? issuer : certificate.get();
    EVP_PKEY* signingKey = issuerKey ? issuerKey : key.get();
    if (X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) != 1) return false;
    X509V3_CTX context;
    X509V3_set_ctx(&context, signer, certificate.get(), nullptr, nullptr, 0);
    bool extended = AddExtension(certificate.get(), context, NID_subject_key_identifier, "hash");
    if (authority) {
        extended = extended && AddExtension(certificate.get(), context, NID_basic_constraints, "critical,CA:TRUE") &&
                   AddExtension(certificate.get(), context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        std::string alternatives;
        for (const std::string& name : names) alternatives += (alternatives.empty() ? "" : ",") + name;
        extended = extended && AddExtension(certificate.get(), context, NID_basic_constraints, "critical,CA:FALSE") &&
                   AddExtension(certificate.get(), context, NID_key_usage, "critical,digitalSignature") &&
                   AddExtension(certificate.get(), context, NID_ext_key_usage, "serverAuth") &&
                   (alternatives.empty() ||
                    AddExtension(certificate.get(), context, NID_subject_alt_name, alternatives));
    }
    // Only a certificate signed by another gets an authority key identifier, taken from the
    // issuer's key.
    if (issuer) extended = extended && AddExtension(certificate.get(), context, NID_authority_key_identifier, "keyid");
    if (!extended || X509_sign(certificate.get(), signingKey, EVP_sha256()) <= 0) return false;

    BioPtr certificateBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // The private key is written unencrypted, because no cipher is given.
    if (!certificateBio || !keyBio || PEM_write_bio_X509(certificateBio.get(), certificate.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    certificatePem = BioText(certificateBio.get());
    keyPem = BioText(keyBio.get());
    return true;
}

}  // namespace

PeerCertificate PeerCertificate::MakeAuthority(const std::string& commonName)
{
    PeerCertificate made;
    // The authority is valid from one hour in the past until 30 days from now.
    if (!Make(commonName, -3600, 30L * 24 * 3600, nullptr, nullptr, true, {}, made.m_Certificate, made.m_Key))
        made = PeerCertificate();
    return made;
}

PeerCertificate PeerCertificate::Issue(const std::string& commonName, const Options& options) const
{
    PeerCertificate made;
    // The authority's PEM is parsed again on every call.
    const Parsed authority = Parse(m_Certificate, m_Key);
    // Without a usable authority, only a self-signed certificate can be made; otherwise the empty
    // result is returned.
    if (!options.selfSigned && (!authority.certificate || !authority.key)) return made;
    X509* issuer = options.selfSigned ? nullptr : authority.certificate.get();
    EVP_PKEY* issuerKey = options.selfSigned ? nullptr : authority.key.get();
    if (!Make(commonName, options.notBefore, options.notAfter, issuer, issuerKey, false, options.names,
              made.m_Certificate, made.m_Key))
        made = PeerCertificate();
    return made;
}

}  // namespace netpeer
